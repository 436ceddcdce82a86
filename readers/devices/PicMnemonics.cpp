/*
 * Defines the mnemonic tables of the 8-bit PIC cores as fixed arrays of string views that are
 * looked up by position. The element counts must match the declarations in the header.
 */
#include "readers/devices/PicMnemonics.h"

// The file-register operations come first, then the bit operations from BCF, then the literal and
// control operations from ADDLW.
const std::array<std::string_view, 35> Pic16Mnemonics {
    "ADDWF", "ANDWF", "CLRF", "CLRW", "COMF", "DECF", "DECFSZ", "INCF", "INCFSZ", "IORWF", "MOVF", "MOVWF", "NOP",
    "RLF", "RRF", "SUBWF", "SWAPF", "XORWF", "BCF", "BSF", "BTFSC", "BTFSS", "ADDLW", "ANDLW", "CALL", "CLRWDT",
    "GOTO", "IORLW", "MOVLW", "RETFIE", "RETLW", "RETURN", "SLEEP", "SUBLW", "XORLW",
};

// "NOP" and "RETLW" each stand twice: the table follows the instruction encodings, not the names.
const std::array<std::string_view, 77> Pic18Mnemonics {
    "ADDWF", "ADDWFC", "ANDWF", "CLRF", "COMF", "CPFSEQ", "CPFSGT", "CPFSLT", "DECF", "DECFSZ", "DCFSNZ", "INCF",
    "INCFSZ", "INFSNZ", "IORWF", "MOVF", "MOVFF", "MOVWF", "MULWF", "NEGF", "RLCF", "RLNCF", "RRCF", "RRNCF",
    "SETF", "SUBFWB", "SUBWF", "SUBWFB", "SWAPF", "TSTFSZ", "XORWF", "BCF", "BSF", "BTFSC", "BTFSS", "BTG", "BC",
    "BN", "BNC", "BNN", "BNOV", "BNZ", "BOV", "BRA", "BZ", "CALL", "CLRWDT", "DAW", "GOTO", "NOP", "NOP", "POP",
    "PUSH", "RCALL", "RESET", "RETFIE", "RETLW", "RETURN", "SLEEP", "ADDLW", "ANDLW", "IORLW", "LFSR", "MOVLB",
    "MOVLW", "MULLW", "RETLW", "SUBLW", "XORLW", "TBLRD*", "TBLRD*+", "TBLRD*-", "TBLRD+*", "TBLWT*", "TBLWT*+",
    "TBLWT*-", "TBLWT+*",
};

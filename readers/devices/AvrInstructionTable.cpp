/*
 * Builds the AVR instruction table once, at compile time: row() gives each of the 137 rows its
 * mnemonic and flags, then encode() adds opcode, display format, operand bit fields and operand
 * kinds to a few rows picked by index. InstructionTable() returns that one constant table, so
 * every device reads the same rows.
 */
#include "readers/devices/AvrInstructionTable.h"

namespace avr {

namespace {

// Every other field keeps its member default: empty format, zero opcode, zero-width fields,
// Register kinds.
constexpr InstrDesc row(const char* mnemonic, uint8_t flags)
{
    InstrDesc d;
    d.Mnemonic = mnemonic;
    d.Flags = flags;
    return d;
}

constexpr std::array<InstrDesc, InstructionCount> buildTable()
{
    // encode() below picks rows by position, so inserting a row here shifts the index of every
    // later one; repeated mnemonics such as LD, ST, LPM and ELPM are separate rows told apart only
    // by position.
    std::array<InstrDesc, InstructionCount> t = { {
        row("ADC", 0),
        row("ADD", 0),
        row("ADIW", 0),
        row("AND", 0),
        row("ANDI", 0),
        row("ASR", 0),
        row("BCLR", 0),
        row("BLD", 0),
        row("BRBC", 6),
        row("BRBS", 6),
        row("BRCC", 6),
        row("BRCS", 6),
        row("BREAK", 0),
        row("BREQ", 6),
        row("BRGE", 6),
        row("BRHC", 6),
        row("BRHS", 6),
        row("BRID", 6),
        row("BRIE", 6),
        row("BRLO", 6),
        row("BRLT", 6),
        row("BRMI", 6),
        row("BRNE", 6),
        row("BRPL", 6),
        row("BRSH", 6),
        row("BRTC", 6),
        row("BRTS", 6),
        row("BRVC", 6),
        row("BRVS", 6),
        row("BSET", 0),
        row("BST", 0),
        row("CALL", 17),
        row("CBI", 0),
        row("CBR", 0),
        row("CLC", 0),
        row("CLH", 0),
        row("CLI", 0),
        row("CLN", 0),
        row("CLR", 0),
        row("CLS", 0),
        row("CLT", 0),
        row("CLV", 0),
        row("CLZ", 0),
        row("COM", 0),
        row("CP", 0),
        row("CPC", 0),
        row("CPI", 0),
        row("CPSE", 0),
        row("DEC", 0),
        row("EICALL", 32),
        row("EIJMP", 0),
        row("ELPM", 0),
        row("ELPM", 0),
        row("ELPM", 0),
        row("EOR", 0),
        row("FMUL", 0),
        row("FMULS", 0),
        row("FMULSU", 0),
        row("ICALL", 32),
        row("IJMP", 0),
        row("IN", 0),
        row("INC", 0),
        row("JMP", 5),
        row("LD", 0),
        row("LD", 0),
        row("LD", 0),
        row("LD", 0),
        row("LD", 0),
        row("LD", 0),
        row("LDD", 0),
        row("LD", 0),
        row("LD", 0),
        row("LD", 0),
        row("LDD", 0),
        row("LDI", 0),
        row("LDS", 1),
        row("LPM", 0),
        row("LPM", 0),
        row("LPM", 0),
        row("LSL", 0),
        row("LSR", 0),
        row("MOV", 0),
        row("MOVW", 0),
        row("MUL", 0),
        row("MULS", 0),
        row("MULSU", 0),
        row("NEG", 0),
        row("NOP", 0),
        row("OR", 0),
        row("ORI", 0),
        row("OUT", 0),
        row("POP", 0),
        row("PUSH", 0),
        row("RCALL", 18),
        row("RET", 0),
        row("RETI", 0),
        row("RJMP", 6),
        row("ROL", 0),
        row("ROR", 0),
        row("SBC", 0),
        row("SBCI", 0),
        row("SBI", 0),
        row("SBIC", 2),
        row("SBIS", 2),
        row("SBIW", 0),
        row("SBR", 0),
        row("SBRC", 2),
        row("SBRS", 2),
        row("SEC", 0),
        row("SEH", 0),
        row("SEI", 0),
        row("SEN", 0),
        row("SER", 0),
        row("SES", 0),
        row("SET", 0),
        row("SEV", 0),
        row("SEZ", 0),
        row("SLEEP", 0),
        row("SPM", 0),
        row("ST", 0),
        row("ST", 0),
        row("ST", 0),
        row("ST", 0),
        row("ST", 0),
        row("ST", 0),
        row("STD", 0),
        row("ST", 0),
        row("ST", 0),
        row("ST", 0),
        row("STD", 0),
        row("STS", 1),
        row("SUB", 0),
        row("SUBI", 0),
        row("SWAP", 0),
        row("TST", 0),
        row("WDR", 0),
        row("_SPM_Zi", 0),
    } };
    using P = FieldPart;
    // Each operand is up to three FieldPart pieces; pieces left out stay zero width.
    auto encode = [&t](int i, const char* format, uint16_t opcode, std::array<FieldPart, 3> op1,
                      std::array<FieldPart, 3> op2, uint8_t kind1, uint8_t kind2) {
        t[std::size_t(i)].DisplayFormat = format;
        t[std::size_t(i)].Opcode = opcode;
        t[std::size_t(i)].Operand1Field = op1;
        t[std::size_t(i)].Operand2Field = op2;
        t[std::size_t(i)].Operand1Kind = kind1;
        t[std::size_t(i)].Operand2Kind = kind2;
    };
    // Operand 2 takes instruction bits 0 to 3 as its bits 0 to 3 and bit 9 as its bit 4: r17
    // (10001) sets instruction bits 0 and 9.
    encode(0, "ADC        %s, %s", 0x1C00, { P { 4, 5, 0 } }, { P { 0, 4, 0 }, P { 9, 1, 4 } }, Register, Register);
    // Operand 1 fills only its bits 1 and 2, so its bit 0 is always zero and only even values fit;
    // the constant is six bits, 0 to 63, from instruction bits 0 to 3 and 6 to 7.
    encode(2, "ADIW       %s, %s", 0x9600, { P { 4, 2, 1 } }, { P { 0, 4, 0 }, P { 6, 2, 4 } }, Register, Constant);
    // A 22-bit address: bits 0 to 15 from the second word, bit 16 from bit 0, bits 17 to 21 from
    // bits 4 to 8.
    encode(
        31, "CALL       %s", 0x940E, { P { 16, 16, 0 }, P { 0, 1, 16 }, P { 4, 5, 17 } }, {}, CodeAddress, NoOperand);
    // The displacement is six bits, 0 to 63, gathered from instruction bits 0 to 2, 10 to 11 and
    // 13.
    encode(69, "LDD        %s, Y+%s", 0x8008, { P { 4, 5, 0 } }, { P { 0, 3, 0 }, P { 10, 2, 3 }, P { 13, 1, 5 } },
        Register, Constant);
    // The whole 16-bit address is the second instruction word.
    encode(75, "LDS        %s, %s", 0x9000, { P { 4, 5, 0 } }, { P { 16, 16, 0 } }, Register, Address);
    encode(90, "OUT        %s, %s", 0xB800, { P { 0, 4, 0 }, P { 9, 2, 4 } }, { P { 4, 5, 0 } }, Address, Register);
    encode(96, "RJMP       %s", 0xC000, { P { 0, 12, 0 } }, {}, CodeAddress, NoOperand);
    // Both kinds are NoOperand, so the format has no placeholder.
    encode(136, "SPM         Z+", 0x95F8, {}, {}, NoOperand, NoOperand);
    return t;
}

constexpr std::array<InstrDesc, InstructionCount> Table = buildTable();

} // namespace

const std::array<InstrDesc, InstructionCount>& InstructionTable()
{
    return Table;
}

} // namespace avr

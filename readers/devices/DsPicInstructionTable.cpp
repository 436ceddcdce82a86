/*
 * Builds, at compile time, a constant table of dsPIC and PIC24 instruction rows from three inputs:
 * a list of mnemonic row ranges, a list of the rows PIC24 devices lack, and a few hand-set
 * encodings. InstructionTable and MnemonicTable hand out the two constant arrays.
 * AdaptInstructionTable derives one device's view: which rows its family and name enable, and its
 * own descriptions of the four adapted literal operands. DeviceInstructionTable::Operand reads
 * through that view, answering from the device's adapted literals for those four rows and from the
 * shared table for every other operand.
 */
#include "readers/devices/DsPicInstructionTable.h"

namespace dspic {

namespace {

// Each record names the mnemonic of rows FirstRow to LastRow inclusive. Row 218 is in no record
// and keeps the empty mnemonic. MUL, CALL and GOTO have two records each, so several rows share
// each of those names.
constexpr std::array<MnemRecord, MnemonicCount> Mnemonics = { {
    { "ADD", 0, 5 },
    { "ADDC", 6, 9 },
    { "AND", 10, 13 },
    { "ASR", 14, 17 },
    { "BCLR", 18, 20 },
    { "BRA", 21, 42 },
    { "BSET", 43, 45 },
    { "BSW", 46, 47 },
    { "BTG", 48, 50 },
    { "BTSC", 51, 53 },
    { "BTSS", 54, 56 },
    { "BTST", 57, 62 },
    { "BTSTS", 63, 66 },
    { "CALL", 67, 68 },
    { "CLR", 69, 72 },
    { "CLRWDT", 73, 73 },
    { "COM", 74, 75 },
    { "CP", 76, 78 },
    { "CP0", 79, 80 },
    { "CPB", 81, 83 },
    { "CPSEQ", 84, 84 },
    { "CPSGT", 85, 85 },
    { "CPSLT", 86, 86 },
    { "CPSNE", 87, 87 },
    { "DAW", 88, 88 },
    { "DEC", 89, 90 },
    { "DEC2", 91, 92 },
    { "DISI", 93, 93 },
    { "DIV", 94, 97 },
    { "DIVF", 98, 98 },
    { "DO", 99, 100 },
    { "ED", 101, 101 },
    { "EDAC", 102, 102 },
    { "EXCH", 103, 103 },
    { "FBCL", 104, 104 },
    { "FF1L", 105, 105 },
    { "FF1R", 106, 106 },
    { "GOTO", 107, 108 },
    { "INC", 109, 110 },
    { "INC2", 111, 112 },
    { "IOR", 113, 116 },
    { "LAC", 117, 117 },
    { "LNK", 118, 118 },
    { "LSR", 119, 122 },
    { "MAC", 123, 124 },
    { "MOV", 125, 137 },
    { "MOVSAC", 138, 138 },
    { "MPY", 139, 141 },
    { "MSC", 142, 142 },
    { "MUL", 143, 149 },
    { "NEG", 150, 152 },
    { "NOP", 153, 153 },
    { "NOPR", 154, 154 },
    { "POP", 155, 158 },
    { "PUSH", 159, 162 },
    { "PWRSAV", 163, 163 },
    { "RCALL", 164, 165 },
    { "REPEAT", 166, 167 },
    { "RESET", 168, 168 },
    { "RETFIE", 169, 169 },
    { "RETLW", 170, 170 },
    { "RETURN", 171, 171 },
    { "RLC", 172, 173 },
    { "RLNC", 174, 175 },
    { "RRC", 176, 177 },
    { "RRNC", 178, 179 },
    { "SAC", 180, 181 },
    { "SE", 182, 182 },
    { "SETM", 183, 185 },
    { "SFTAC", 186, 187 },
    { "SL", 188, 191 },
    { "SUB", 192, 196 },
    { "SUBB", 197, 200 },
    { "SUBBR", 201, 203 },
    { "SUBR", 204, 206 },
    { "SWAP", 207, 207 },
    { "TBLRDH", 208, 208 },
    { "TBLRDL", 209, 209 },
    { "TBLWTH", 210, 210 },
    { "TBLWTL", 211, 211 },
    { "ULNK", 212, 212 },
    { "XOR", 213, 216 },
    { "ZE", 217, 217 },
    { "MULW", 219, 224 },
    { "MUL", 225, 230 },
    { "CALL", 231, 231 },
    { "GOTO", 232, 232 },
    { "CPBEQ", 233, 233 },
    { "CPBGT", 234, 234 },
    { "CPBLT", 235, 235 },
    { "CPBNE", 236, 236 },
    { "MOVPAG", 237, 242 },
} };

// The rows PIC24 devices do not have.
constexpr int NotOnPic24[]
    = { 0, 5, 72, 99, 100, 101, 102, 117, 123, 124, 138, 139, 140, 141, 142, 150, 180, 181, 186, 187, 192 };

// Builds a present operand from its type, up to three field parts and an optional value range.
// Parts not given stay at zero width, and Flag, ModeBits and SizeCode keep their defaults.
constexpr OperandDesc operand(uint8_t type, std::array<FieldPart, 3> parts, int32_t min = -1, int32_t max = -1)
{
    OperandDesc d;
    d.Present = 1;
    d.OperandType = type;
    d.Parts = parts;
    d.MinValue = min;
    d.MaxValue = max;
    return d;
}

constexpr std::array<InstrDesc, InstructionCount> buildTable()
{
    // Value-initialised, so every row starts with the defaults of InstrDesc: empty mnemonic and
    // pattern, opcode 0, OnPic24 true and no operand present.
    std::array<InstrDesc, InstructionCount> t {};
    for (int i = 0; i < InstructionCount; ++i)
        t[std::size_t(i)].RowIndex = i;
    for (const MnemRecord& m : Mnemonics) {
        for (int i = m.FirstRow; i <= m.LastRow; ++i)
            t[std::size_t(i)].Mnemonic = m.Mnemonic;
    }
    // For example, row 5 gets ADD from the mnemonic list and is then marked as absent on PIC24
    // here.
    for (int i : NotOnPic24)
        t[std::size_t(i)].OnPic24 = false;
    t[LastCommonRow].BitPattern = "000000000000000000000000";

    using P = FieldPart;
    InstrDesc& add = t[1];
    add.BitPattern = "101100000Bkkkkkkkkkkdddd";
    add.Opcode = 0xB00000;
    // The single parts place operand bit 0 at instruction bit 14, ten operand bits at instruction
    // bits 4..13 and four operand bits at bits 0..3.
    add.Operands[0] = operand(15, { P { 14, 1, 0 } });
    add.Operands[1] = operand(69, { P { 4, 10, 0 } }, 0, 1023);
    add.Operands[2] = operand(12, { P { 0, 4, 0 } }, 0, 30);

    // This is the non-EP form of the CP literal: five bits at 0..4, with range 0 to 31.
    // AdaptInstructionTable starts every device's CpLiteral from this entry.
    InstrDesc& cp = t[RowCpLiteral];
    cp.BitPattern = "111000010wwwwB00011kkkkk";
    cp.Opcode = 0xE10060;
    cp.Operands[2] = operand(67, { P { 0, 5, 0 } }, 0, 31);
    InstrDesc& cpb = t[RowCpbLiteral];
    cpb.BitPattern = "111000011wwwwB00011kkkkk";
    cpb.Opcode = 0xE18060;
    // CPB gets a copy of the same literal description.
    cpb.Operands[2] = cp.Operands[2];

    // The DO count literal is 14 bits at 0..13, so its range is 0 to 16383 (2^14 - 1). REPEAT
    // copies it, and AdaptInstructionTable widens it to 15 bits for EP devices.
    InstrDesc& loop = t[RowDoLiteral];
    loop.Opcode = 0x080000;
    loop.Operands[0] = operand(70, { P { 0, 14, 0 } }, 0, 16383);
    loop.Operands[1] = operand(58, { P { 24, 16, 0 } });
    InstrDesc& repeat = t[RowRepeatLiteral];
    repeat.Opcode = 0x090000;
    repeat.Operands[0] = loop.Operands[0];
    return t;
}

// Evaluated at compile time, because buildTable is constexpr. The reference that InstructionTable
// returns stays valid for the whole run.
constexpr std::array<InstrDesc, InstructionCount> Table = buildTable();

} // namespace

const std::array<InstrDesc, InstructionCount>& InstructionTable()
{
    return Table;
}

const std::array<MnemRecord, MnemonicCount>& MnemonicTable()
{
    return Mnemonics;
}

OperandDesc DeviceInstructionTable::Operand(int row, int index) const
{
    // An out-of-range row or operand index gives a default OperandDesc, with Present 0, instead of
    // reading outside the arrays.
    if (row < 0 || row >= InstructionCount || index < 0 || index >= 5)
        return OperandDesc {};
    // For these four operands the device's adapted copies answer. The table's own non-EP entries
    // are never returned through this method for them.
    if ((row == RowCpLiteral || row == RowCpbLiteral) && index == 2)
        return CpLiteral;
    if ((row == RowDoLiteral || row == RowRepeatLiteral) && index == 0)
        return CountLiteral;
    return Table[std::size_t(row)].Operands[std::size_t(index)];
}

DeviceInstructionTable AdaptInstructionTable(int family, const QString& upperName)
{
    // Matches anywhere in the upper-cased name, so a name such as DSPIC33EP64GP502 counts as EP.
    const bool isEp = upperName.contains(QLatin1String("P33EP")) || upperName.contains(QLatin1String("P24EP"));
    DeviceInstructionTable device;
    for (int i = 0; i < InstructionCount; ++i) {
        // Families 1 and 2 enable every row. Family 0, and any other value, falls back to OnPic24,
        // which turns off the 21 rows listed in NotOnPic24.
        bool enabled = family == 1 || family == 2 ? true : Table[std::size_t(i)].OnPic24;
        // Rows 219..242 are then switched off for every non-EP name, on the dsPIC families too.
        if (i > LastCommonRow && !isEp)
            enabled = false;
        device.Enabled.set(std::size_t(i), enabled);
    }

    device.CpLiteral = Table[RowCpLiteral].Operands[2];
    // On EP, the second part puts operand bits 5..7 at instruction bits 7..9, next to bits 0..4 at
    // 0..4. That makes eight bits, hence the range 0 to 255.
    if (isEp) {
        device.CpLiteral.OperandType = 68;
        device.CpLiteral.Parts[1] = FieldPart { 7, 3, 5 };
        device.CpLiteral.MinValue = 0;
        device.CpLiteral.MaxValue = 255;
    } else {
        // Non-EP clears the second part, leaving only the five-bit field with range 0 to 31, the
        // same as the table's entry.
        device.CpLiteral.OperandType = 67;
        device.CpLiteral.Parts[1] = FieldPart { 0, 0, 0 };
        device.CpLiteral.MinValue = 0;
        device.CpLiteral.MaxValue = 31;
    }

    device.CountLiteral = Table[RowDoLiteral].Operands[0];
    // EP takes 15 bits from bit 0, giving 0 to 32767 (2^15 - 1). Other devices keep 14 bits,
    // giving 0 to 16383.
    device.CountLiteral.OperandType = isEp ? 71 : 70;
    device.CountLiteral.Parts[0].Width = isEp ? 15 : 14;
    device.CountLiteral.MinValue = 0;
    device.CountLiteral.MaxValue = isEp ? 32767 : 16383;
    return device;
}

} // namespace dspic

/*
 * Turns symbols into code-completion texts. BuildSymbolTexts visits functions, then variables,
 * then types, building only symbols whose DisplayText is still empty. BuildSymbolDisplayText picks
 * a colored prefix, builds struct, union and bit-field members once per list, then appends the C
 * type from the recursive SymbolTypeText, a bit width, an sbit location and a constant's value. A
 * function's parameters are built before BuildParamText reads their DisplayText. The recursive
 * calls share one depth counter, raised and lowered by DepthGuard, so deep or looping type chains
 * stop, SymbolTypeText giving "error".
 */
#include "readers/libraries/SymbolTexts.h"

#include <QStringBuilder>

namespace {

constexpr int ColorAggregate = 4227140;
constexpr int ColorTypedef = 16394784;
constexpr int ColorConst = 2763429;
constexpr int ColorFunction = 8405060;
constexpr int ColorSfr = 666277;

const QString BoldOn = QStringLiteral("\\style{+B}");
const QString BoldOff = QStringLiteral("\\style{-B}");
const QString ColumnMark = QStringLiteral("\\column{}");
const QString ErrorText = QStringLiteral("error");

// Gives " \color{N} word  \color{-N} \column{}": the word in a color opened and closed by number,
// then the column mark that BuildParamText later cuts at.
QString prefix(int color, QLatin1StringView word)
{
    const QString n = QString::number(color);
    return QStringLiteral(" \\color{") % n % QStringLiteral("} ") % word % QStringLiteral("  \\color{-") % n
        % QStringLiteral("} \\column{}");
}

const QString StructPrefix = prefix(ColorAggregate, QLatin1StringView("struct"));
const QString UnionPrefix = prefix(ColorAggregate, QLatin1StringView("union"));
const QString TypedefPrefix = prefix(ColorTypedef, QLatin1StringView("typedef"));
const QString VariablePrefix = prefix(ColorAggregate, QLatin1StringView("variable"));
const QString ConstPrefix = prefix(ColorConst, QLatin1StringView("const"));
const QString FunctionPrefix = prefix(ColorFunction, QLatin1StringView("function"));
const QString SfrTag = QStringLiteral("  \\color{") % QString::number(ColorSfr) % QStringLiteral("} sfr  \\color{-")
    % QString::number(ColorSfr) % QStringLiteral("}");

QLatin1StringView typeWord(uint8_t code)
{
    switch (code) {
    case TypeCode::UnsignedChar:
        return QLatin1StringView("char");
    case TypeCode::UnsignedInt:
    case TypeCode::SignedInt:
        return QLatin1StringView("int");
    case TypeCode::UnsignedLong:
    case TypeCode::SignedLong:
        return QLatin1StringView("long");
    case TypeCode::UnsignedLongLong:
    case TypeCode::SignedLongLong:
        return QLatin1StringView("long long");
    case TypeCode::Short:
        return QLatin1StringView("short");
    case TypeCode::Float:
        return QLatin1StringView("float");
    case TypeCode::Double:
        return QLatin1StringView("double");
    case TypeCode::LongDouble:
        return QLatin1StringView("long double");
    case TypeCode::Void:
        return QLatin1StringView("void");
    case TypeCode::Sbit:
        return QLatin1StringView("sbit");
    case TypeCode::Bit:
        return QLatin1StringView("bit");
    default:
        return QLatin1StringView();
    }
}

QString bracket(int32_t count)
{
    // bracket(10) gives "[10]"; zero or a negative (wrapped) count gives "[]".
    return count > 0 ? QLatin1Char('[') % QString::number(count) % QLatin1Char(']') : QStringLiteral("[]");
}

// Raises the shared depth on entry and lowers it on every way out, early "error" returns included.
struct DepthGuard
{
    explicit DepthGuard(int& depth)
        : m_depth(depth)
    {
        ++m_depth;
    }
    ~DepthGuard() { --m_depth; }
    int& m_depth;
};

} // namespace

void SymbolTextBuilder::BuildSymbolTexts(
    const SymbolStringList* variables, const SymbolStringList* functions, const SymbolStringList* types)
{
    // Reset so a reused builder starts afresh; LastCharVariable is still null through the function
    // pass, so sbit parameters and locals are placed only through their Owner.
    LastCharVariable = nullptr;
    m_builtMembers.clear();
    if (functions) {
        for (const auto& e : functions->entries()) {
            if (e.object && e.object->DisplayText.isEmpty())
                BuildFunctionDisplayText(e.object);
        }
    }
    if (variables) {
        for (const auto& e : variables->entries()) {
            TSymbol* s = e.object;
            if (!s)
                continue;
            // Sbit symbols built after this point, in this pass and the type pass, fall back on
            // the latest such char variable.
            if (s->SymbolClass == SymbolClass::Variable && s->TypeCode == TypeCode::UnsignedChar)
                LastCharVariable = s;
            if (s->DisplayText.isEmpty())
                BuildSymbolDisplayText(s);
        }
    }
    if (types) {
        for (const auto& e : types->entries()) {
            if (e.object && e.object->DisplayText.isEmpty())
                BuildSymbolDisplayText(e.object);
        }
    }
}

void SymbolTextBuilder::BuildSymbolDisplayText(TSymbol* s)
{
    if (!s)
        return;
    DepthGuard guard(m_depth);

    // Each rebuild assigns the prefix afresh, so the text appended below does not pile up.
    switch (s->TypeCode) {
    case TypeCode::Struct:
        s->DisplayText = StructPrefix;
        break;
    case TypeCode::Union:
        s->DisplayText = UnionPrefix;
        break;
    case TypeCode::BitFieldGroup:
        // A group carries no prefix; starting empty keeps its text from growing on every rebuild.
        s->DisplayText.clear();
        break;
    default:
        if (s->StorageClass == StorageClass::Typedef)
            s->DisplayText = TypedefPrefix;
        else if (s->SymbolClass == SymbolClass::TypeNode || s->SymbolClass == SymbolClass::Variable)
            s->DisplayText = VariablePrefix;
        else
            s->DisplayText = ConstPrefix;
        break;
    }

    SymbolList* members = nullptr;
    // Struct and union members may sit further along Target; a bit-field group's must be its own.
    if (s->TypeCode == TypeCode::Struct || s->TypeCode == TypeCode::Union)
        members = GetMemberList(s);
    else if (s->TypeCode == TypeCode::BitFieldGroup)
        members = s->Members.get();
    // A list is built only on first sight in this call and only within MaxDepth; a struct reached
    // again keeps whatever text its members already have.
    if (members && m_depth <= MaxDepth && m_builtMembers.insert(members).second) {
        for (TSymbol* m : *members)
            BuildSymbolDisplayText(m);
    }

    // Gathered first and joined once: this runs for every listed symbol of every library loaded.
    const QString typeText = SymbolTypeText(s);
    QString bitWidth;
    if (s->BaseClass == BaseClass::BitField)
        bitWidth = QStringLiteral(": ") % QString::number(s->BitWidth);
    QString location;
    if (s->TypeCode == TypeCode::Sbit) {
        const TSymbol* reg = s->Owner;
        // Without an Owner, an sbit borrows the last char variable when their addresses match.
        // Example: register P1 and BitPos 3 give " at P1.B3".
        if (!reg && LastCharVariable && LastCharVariable->Address == s->Address)
            reg = LastCharVariable;
        if (reg)
            location = QStringLiteral(" at ") % reg->Name % QStringLiteral(".B") % QString::number(s->BitPos);
    }
    QString value;
    // Non-variables with codes None through SignedLong show their stored value, such as " = -1".
    if (s->SymbolClass != SymbolClass::Variable && s->TypeCode <= 7)
        value = QStringLiteral(" = ") % QString::number(s->GetValue());

    // An array's type text already holds its bold name and brackets, so the name is not added
    // again.
    if (s->TypeCode == TypeCode::Array)
        s->DisplayText = s->DisplayText % typeText % bitWidth % location % value;
    else
        s->DisplayText
            = s->DisplayText % typeText % QLatin1Char(' ') % BoldOn % s->Name % BoldOff % bitWidth % location % value;

    s->InsertText = s->Name;
}

void SymbolTextBuilder::BuildFunctionDisplayText(TSymbol* f)
{
    if (!f)
        return;
    // Parameters and locals are built before ParamText, because BuildParamText copies from their
    // DisplayText.
    f->DisplayText = FunctionPrefix + SymbolTypeText(f);
    f->InsertText = f->Name;
    TSymbol* fn = FindFunctionSymbol(f);
    if (fn && fn->FuncContent) {
        for (TSymbol* p : fn->FuncContent->Params)
            BuildSymbolDisplayText(p);
        for (TSymbol* l : fn->FuncContent->Locals)
            BuildSymbolDisplayText(l);
    }
    f->ParamText = BuildParamText(f);
}

QString SymbolTextBuilder::SymbolTypeText(TSymbol* s)
{
    if (!s)
        return QString();
    DepthGuard guard(m_depth);
    // Past MaxDepth the guard still lowers the depth as this returns.
    if (m_depth > MaxDepth)
        return ErrorText;

    switch (s->TypeCode) {
    case TypeCode::Array: {
        TSymbol* a = FindArraySymbol(s);
        // Only the outer bounds are checked for zero; inner ones of Count 0 print as "[]". For
        // m[2][3] the outer array gives "[2]", the inner "[3]", and the element's type text comes
        // before the bold name with "[2][3]".
        if (!a || a->ArrayContent->Count == 0)
            return ErrorText;
        QString brackets = bracket(a->ArrayContent->Count);
        TSymbol* e = a->Target;
        // step caps the walk, so a looping array chain ends in "error".
        for (int step = 0; e && e->TypeCode == TypeCode::Array; ++step) {
            TSymbol* inner = FindArraySymbol(e);
            if (!inner || step >= MaxTypeChainSteps)
                return ErrorText;
            brackets += bracket(inner->ArrayContent->Count);
            e = inner->Target;
        }
        return SymbolTypeText(e) % QLatin1Char(' ') % BoldOn % s->Name % brackets % BoldOff;
    }
    case TypeCode::Function: {
        TSymbol* fn = FindFunctionSymbol(s);
        TSymbol* returnType = fn ? fn->Target : nullptr;
        if (!returnType)
            return ErrorText;
        QString text = SymbolTypeText(returnType) % QLatin1Char(' ') % BoldOn % s->Name % BoldOff;
        if (!fn->FuncContent || fn->FuncContent->Params.empty())
            return text + QStringLiteral("()");
        text += QLatin1Char('(');
        for (TSymbol* p : fn->FuncContent->Params) {
            p->TextMark = 0;
            text += SymbolTypeText(p) % QLatin1Char(' ') % p->Name % QStringLiteral(", ");
        }
        // Drops the ", " left after the last parameter.
        text.chop(2);
        return text + QLatin1Char(')');
    }
    case TypeCode::Pointer: {
        QString stars = QStringLiteral("*");
        TSymbol* p = FindPointerSymbol(s);
        if (!p)
            return ErrorText;
        TSymbol* c = p->Target;
        // One star per pointer link. Example: a pointer to a pointer to unsigned char gives "
        // unsigned char" then a space and a bold "**".
        for (int step = 0; c && c->TypeCode == TypeCode::Pointer; ++step) {
            p = FindPointerSymbol(c);
            if (!p || step >= MaxTypeChainSteps)
                return ErrorText;
            c = p->Target;
            stars += QLatin1Char('*');
        }
        return SymbolTypeText(c) % QLatin1Char(' ') % BoldOn % stars % BoldOff;
    }
    default:
        break;
    }

    // A typedef reference prints only the referred name and a space, without following the typedef
    // further.
    if (s->BaseClass == BaseClass::TypedefReference)
        return s->Target ? s->Target->Name + QLatin1Char(' ') : QStringLiteral("error ");
    switch (s->TypeCode) {
    case TypeCode::Struct:
        return QStringLiteral("struct ");
    case TypeCode::Union:
        return QStringLiteral("union ");
    case TypeCode::VarArgs:
        return QStringLiteral("...");
    default:
        break;
    }
    // Other types follow Target while there is one and print their own specifier at the chain's
    // end.
    return s->Target ? SymbolTypeText(s->Target) : CTypeSpecifierText(s);
}

QString SymbolTextBuilder::CTypeSpecifierText(const TSymbol* s)
{
    if (!s || s->TypeCode == TypeCode::None)
        return QString();
    QStringView tag;
    // Memory spaces 2, 3 and 4 give the sfr, data and code tags; any other space gives none.
    switch (s->MemorySpace) {
    case 2:
        tag = SfrTag;
        break;
    case 3:
        tag = u" data";
        break;
    case 4:
        tag = u" code";
        break;
    default:
        break;
    }
    const uint8_t code = s->TypeCode;
    const bool qualified
        = TypeCode::isScalar(code) || code == TypeCode::Void || code == TypeCode::Sbit || code == TypeCode::Bit;
    // Codes other than scalars, void, sbit and bit give only the tag.
    if (!qualified)
        return tag.toString();
    QStringView qualifier;
    if (s->Qualifier == 1)
        qualifier = u" const";
    else if (s->Qualifier == 2)
        qualifier = u" volatile";
    QStringView sign;
    // Example: MemorySpace 3, Qualifier 1 and SignedInt give " data const signed int".
    if (TypeCode::isInteger(code))
        sign = IsSignedType(s) ? u" signed" : u" unsigned";
    return tag % qualifier % sign % QLatin1Char(' ') % typeWord(code);
}

QString SymbolTextBuilder::BuildParamText(TSymbol* f)
{
    TSymbol* fn = FindFunctionSymbol(f);
    if (!fn || !fn->FuncContent || fn->FuncContent->Params.empty())
        return QStringLiteral("\"*no parameters expected*\",");
    QString result;
    const SymbolList& params = fn->FuncContent->Params;
    for (size_t i = 0; i < params.size(); ++i) {
        QString t = params[i]->DisplayText;
        // Everything up to the column mark and one character after it is cut, then the bold markup
        // is removed, leaving the type and name.
        const qsizetype column = t.indexOf(ColumnMark);
        if (column >= 0)
            t = t.mid(column + ColumnMark.size() + 1);
        t.remove(BoldOn);
        t.remove(BoldOff);
        // Each parameter is quoted and followed by a comma, all but the last with a comma inside
        // their quotes too: two give "A,","B",.
        result += QLatin1Char('"') % t % (i + 1 < params.size() ? QStringLiteral(",\",") : QStringLiteral("\","));
    }
    return result;
}

void BuildSymbolTexts(
    const SymbolStringList* variables, const SymbolStringList* functions, const SymbolStringList* types)
{
    // A fresh builder per call, so depth, the built-member set and LastCharVariable start empty.
    SymbolTextBuilder builder;
    builder.BuildSymbolTexts(variables, functions, types);
}

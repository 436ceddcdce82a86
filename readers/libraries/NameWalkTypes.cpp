/*
 * Turns the records of a symbol table into a graph of type nodes, counting symbols and errors as
 * it goes. ReadVariable and ReadFunction take a record index by reference and move it past every
 * record they consume. ReadType, ReadDescriptor and ReadAggregate recurse through those records,
 * each building a node in the scan's table and linking it to others by target or by member links.
 * Typedefs and aggregates are cached by id, and a definition not parsed yet is found through
 * FindDefinition, which may drive the main pass further. BuildInitialValues later walks the public
 * aggregate constants that ReadVariable collected, through the ValueGraph adapter, which only
 * counts the symbols their values would make.
 */
#include "readers/libraries/InitialValueWalk.h"
#include "readers/libraries/NameWalk.h"

#include <algorithm>
#include <cstring>

namespace NameScan {

// Appends a node to the scan's table and returns its index, which is how every link (target,
// member, cache entry) refers to a node.
template <typename Layout> int32_t NameWalk<Layout>::NewNode(uint8_t typeCode, int32_t size, int32_t alignment)
{
    PublicNameScan::TypeNode& n = m_scan.m_nodes.emplace_back();
    n.typeCode = typeCode;
    n.size = size;
    n.alignment = alignment;
    return int32_t(m_scan.m_nodes.size() - 1);
}

// Size and alignment come from the record's fixed part; the alignment also depends on the file
// version read from the header.
template <typename Layout> int32_t NameWalk<Layout>::NewNode(const RecordView& r)
{
    return NewNode(r.typeCode(), Layout::sizeOf(r.p), Layout::alignmentOf(r.p, m_version));
}

// Reads the variable or constant record at i and the type, descriptor and value records after it,
// leaving i on the last record consumed. The pair returned says whether the variable was not
// placed by a function type id, and whether it is public.
template <typename Layout> std::pair<bool, bool> NameWalk<Layout>::ReadVariable(int64_t& i)
{
    const RecordView r = RecordAt(i);
    NewSymbol();
    const int32_t node = NewNode(r);
    bool constant = r.kind == RecordKind::Constant;
    const uint8_t typeCode = r.typeCode();
    CheckSourceFile(r.index());

    const uint32_t flags = r.flags();
    const int32_t owner = r.owner();
    // The owner's entry in the symbol index; -1 for none or an extern.
    int64_t ownerEntry = -1;
    bool hasOwner = false;
    // A non-negative owner must be a symbol already indexed: with 5 symbols so far, owner 3 is
    // entry 3 and owner 7 counts an error. A negative owner with the extern flag names extern -1 -
    // owner, so -1 is extern 0.
    if (owner >= 0) {
        hasOwner = uint64_t(owner) < m_symbolIndexCount;
        if (hasOwner)
            ownerEntry = owner;
        else
            CountError();
    } else if (flags & SymbolFlag::ExternOwner) {
        CheckExtern(-1 - int64_t(owner));
        hasOwner = true;
    }
    if (flags & SymbolFlag::Const)
        constant = true;
    // A parameter without an owner belongs to the function type of that id, if one was read.
    bool ownerFoundById = false;
    // Parameters and locals need an owner with function content. A parameter whose owner is
    // negative and has no extern flag may instead be named by the id of a function type read
    // earlier, as ReadFunctionType registers them.
    switch (flags & SymbolFlag::ScopeMask) {
    case SymbolFlag::ScopeParameter:
        ownerFoundById = !hasOwner && owner < 0 && m_scan.m_functionTypeIds.contains(owner);
        if (!ownerFoundById && !HasFunctionContent(ownerEntry))
            CountError();
        break;
    case SymbolFlag::ScopeLocal:
        if (!HasFunctionContent(ownerEntry))
            CountError();
        break;
    default:
        break;
    }
    const bool indirect = flags & SymbolFlag::Indirect;

    const auto readType = [&] {
        ++i;
        const int32_t target = ReadType(i);
        Node(node).target = target;
    };
    // In enhanced files a bit type's descriptor comes first. After it comes a pointer's target
    // type, a descriptor, or a typedef reference whose node lends its target to this one.
    if constexpr (Layout::Enhanced) {
        if (typeCode == TypeCode::Sbit) {
            ++i;
            ReadDescriptor(i, node);
        }
        if (indirect) {
            readType();
        } else if (TypeCode::hasDescriptor(typeCode)) {
            ++i;
            ReadDescriptor(i, node);
        } else if (flags & SymbolFlag::TypedefReference) {
            ++i;
            const int32_t t = ReadType(i);
            // Only a node made from a typedef reference carries the resolved definition in its
            // target; anything else counts an error.
            if (t >= 0 && Node(t).typedefReference)
                Node(node).target = Node(t).target;
            else {
                CountError();
            }
        }
    } else {
        // Classic files gate the bit descriptor and the pointer flag on the file version, so older
        // files read neither.
        if (m_version >= qcl::SbitDescriptorVersion && typeCode == TypeCode::Sbit) {
            ++i;
            ReadDescriptor(i, node);
        }
        if (m_version >= qcl::PointerFlagVersion && indirect) {
            readType();
        } else if (TypeCode::hasDescriptor(typeCode)) {
            ++i;
            ReadDescriptor(i, node);
        }
    }

    // A constant's value index sits in the address of the record after its type records.
    // ConstValuesForConstant may finish the whole load, or use a count assumed from the header
    // that FinishLoad checks later. Scalars are bounds-checked here; public aggregates are kept
    // for BuildInitialValues.
    if (constant) {
        ++i;
        const int64_t valueIndex = RecordAt(i).address();
        const uint64_t constValues = ConstValuesForConstant();
        if (constValues > 0) {
            if (TypeCode::isScalar(typeCode) || typeCode == TypeCode::SecondChar) {
                // The index must lie in [0, count). With 10 values stored, index 9 also fails for
                // an eight-byte enhanced constant, since its second record would be index 10.
                if (valueIndex < 0 || uint64_t(valueIndex) >= constValues)
                    Fail(LibraryFault::ConstValueIndex);
                // The enhanced format keeps an eight-byte constant in two records.
                if (Layout::Enhanced && Layout::sizeOf(r.p) == 8 && uint64_t(valueIndex) + 1 >= constValues)
                    Fail(LibraryFault::ConstValueIndex);
            } else if (flags & SymbolFlag::Public) {
                m_scan.m_aggregateConstants.emplace_back(node, valueIndex);
            }
        }
    }
    FinishVariable(node, indirect);
    return { !ownerFoundById, (flags & SymbolFlag::Public) != 0 };
}

// Rewrites an indirect variable's node into a pointer. For an array it points at the element type:
// the target chain is followed to the first node with array bounds, and that node's target becomes
// this one's. The chain is followed for at most MaxTypeChainSteps links, so a cycle cannot loop.
// An indirect non-array node without a target counts an error.
template <typename Layout> void NameWalk<Layout>::FinishVariable(int32_t node, bool indirect)
{
    if (indirect) {
        if (Node(node).typeCode == TypeCode::Array) {
            // FindArraySymbol over the nodes.
            int32_t array = -1;
            int32_t a = Node(node).target;
            for (int step = 0; a >= 0 && step < MaxTypeChainSteps; ++step, a = Node(a).target) {
                if (Node(a).hasArray) {
                    array = a;
                    break;
                }
            }
            if (array >= 0)
                Node(node).target = Node(array).target;
            else
                CountError();
        } else if (Node(node).target < 0) {
            CountError();
        }
        Node(node).typeCode = TypeCode::Pointer;
    }
    // From here on SecondChar reads as a plain unsigned char.
    if (Node(node).typeCode == TypeCode::SecondChar)
        Node(node).typeCode = TypeCode::UnsignedChar;
}

// Checks that the two records after the head exist and records an entry under the current symbol
// index count. It then skips to the return-type record and reads its type.
template <typename Layout> void NameWalk<Layout>::ReadFunction(int64_t& i)
{
    const RecordView head = RecordAt(i);
    CheckRecord(i + 1);
    CheckRecord(i + 2);
    NewSymbol();
    CheckSourceFile(head.index());
    if (head.owner() >= 0)
        CheckSymbol(head.owner());
    m_scan.m_functionEntries.try_emplace(m_symbolIndexCount, true);
    i += Layout::ReturnTypeRecord;
    ReadType(i);
}

// Reads the type record at i into a new node and returns the node's index, or -1 where nesting is
// too deep or a reference cannot be resolved. Nesting releases its level when it leaves scope, so
// each recursion level holds exactly one.
template <typename Layout> int32_t NameWalk<Layout>::ReadType(int64_t& i)
{
    const RecordView r = RecordAt(i);
    Nesting nesting(*this);
    if (!nesting.ok())
        return -1;
    const uint8_t typeCode = r.typeCode();

    int32_t node = -1;
    if constexpr (Layout::Enhanced) {
        const int32_t id = r.owner();
        // A typedef definition already read returns its cached node without a new symbol, so each
        // definition is built once.
        if (r.kind == RecordKind::TypedefDefinition) {
            if (const int32_t* known = m_scan.m_typedefs.find(id))
                return *known;
            NewSymbol();
            node = NewNode(r);
            m_scan.m_typedefs.try_emplace(id, node);
        } else {
            NewSymbol();
            node = NewNode(r);
        }
        CheckSourceFile(0);
        // A typedef reference is resolved from the cache, or by finding its definition record and
        // reading it from j, so that i stays on the reference.
        if (r.kind == RecordKind::TypedefReference && id >= 0) {
            int32_t definition;
            if (const int32_t* known = m_scan.m_typedefs.find(id)) {
                definition = *known;
            } else {
                int64_t j = FindDefinition(m_scan.m_typedefDefinitions, RecordKind::TypedefDefinition, id, i);
                if (j < 0) {
                    CountError();
                    return -1;
                }
                definition = ReadType(j);
                if (definition < 0)
                    return -1;
            }
            Node(node).typedefReference = true;
            Node(node).target = definition;
            return node;
        }
        // Enhanced files take either a function type or a descriptor here, not both; classic files
        // below check each in turn.
        if (typeCode == TypeCode::Function) {
            ReadFunctionType(i, node, r.address(), r.index());
        } else if (TypeCode::hasDescriptor(typeCode)) {
            ++i;
            ReadDescriptor(i, node);
        }
    } else {
        NewSymbol();
        node = NewNode(r);
        CheckSourceFile(0);
        if (typeCode == TypeCode::Function)
            ReadFunctionType(i, node, r.address(), r.index());
        if (TypeCode::hasDescriptor(typeCode)) {
            ++i;
            ReadDescriptor(i, node);
        }
    }
    return node;
}

// Registers the id so that ReadVariable can match parameters to it. It then reads the return type
// from the next record, then one variable record per parameter.
template <typename Layout>
void NameWalk<Layout>::ReadFunctionType(int64_t& i, int32_t node, int32_t id, uint32_t parameterCount)
{
    m_scan.m_functionTypeIds.try_emplace(id, true);
    ++i;
    const int32_t target = ReadType(i);
    Node(node).target = target;
    ReadFunctionParameters(i, parameterCount);
}

template <typename Layout> void NameWalk<Layout>::ReadFunctionParameters(int64_t& i, uint32_t count)
{
    // Each parameter is marked in m_consumed under the index of its first record.
    for (uint32_t k = 0; k < count; ++k) {
        ++i;
        const int64_t parameter = i;
        ReadVariable(i);
        m_scan.m_consumed.try_emplace(parameter, true);
    }
}

// Reads the descriptor at i for node and fills in what the node's type code needs. A wrong record
// kind counts an error, but reading goes on.
template <typename Layout> void NameWalk<Layout>::ReadDescriptor(int64_t& i, int32_t node)
{
    const RecordView d = RecordAt(i);
    if (Layout::Enhanced && d.kind == RecordKind::TypedefReference) {
        const int32_t target = ReadType(i);
        Node(node).target = target;
        return;
    }
    if (d.kind != RecordKind::Descriptor && d.kind != RecordKind::Descriptor2)
        CountError();
    const uint8_t typeCode = Node(node).typeCode;
    const auto setTarget = [&](int32_t target) { Node(node).target = target; };
    switch (typeCode) {
    // A pointer to a function builds the function node from the descriptor itself: its address is
    // the function type id and its index the parameter count. Any other pointer reads its target
    // from the next record.
    case TypeCode::Pointer:
        if (d.storedTypeCode() == FileCodeFromType(TypeCode::Function)) {
            Nesting nesting(*this);
            if (!nesting.ok())
                return;
            NewSymbol();
            const int32_t function = NewNode(TypeCode::Function, 0, -1);
            setTarget(function);
            ReadFunctionType(i, function, d.address(), d.index());
        } else {
            ++i;
            setTarget(ReadType(i));
        }
        break;
    // Array bounds come from the descriptor's address and owner fields; the element type follows
    // in the next record.
    case TypeCode::Array:
        Node(node).hasArray = true;
        Node(node).low = d.address();
        Node(node).high = d.owner();
        ++i;
        setTarget(ReadType(i));
        break;
    // All references to an id share the aggregate node, so the node takes the code of whichever
    // struct or union read it last.
    case TypeCode::Struct:
    case TypeCode::Union:
        if (const int32_t aggregate = ReadAggregate(i); aggregate >= 0) {
            Node(node).target = aggregate;
            Node(aggregate).typeCode = typeCode;
        }
        break;
    case TypeCode::Sbit:
        break;
    default:
        CountError();
        break;
    }
}

// Returns the record position of a definition of id with that kind, or -1. A position counts only
// if the record there still has the kind, and each look spends one unit of work. When the index
// runs out, parsing more symbols may add entries, and Next resumes after the last entry seen.
template <typename Layout>
int64_t NameWalk<Layout>::FindDefinition(
    PublicNameScan::DefinitionIndex& definitions, uint8_t kind, int32_t id, int64_t from)
{
    // The reader looks at the definitions from `from` on, then at those before it. Those not read yet all come
    // after `from`, so the walk reads on only until it meets one.
    auto stillDefinition = [&](int64_t p) {
        SpendWork();
        return KindAt(p) == kind;
    };
    for (int32_t entry = -1;;) {
        const int32_t next = definitions.Next(id, entry);
        if (next < 0) {
            if (ParseNextSymbols())
                continue;
            break;
        }
        entry = next;
        const int64_t p = definitions.Position(entry);
        if (p >= from && stillDefinition(p))
            return p;
    }
    // Then the definitions before from, in index order, stopping at the first one at or past from.
    for (int32_t entry = definitions.Next(id, -1); entry >= 0; entry = definitions.Next(id, entry)) {
        const int64_t p = definitions.Position(entry);
        if (p >= from)
            break;
        if (stillDefinition(p))
            return p;
    }
    return -1;
}

// Builds the aggregate node for the id in the descriptor at i from its definition record, which
// may lie anywhere in the table; i itself does not move.
template <typename Layout> int32_t NameWalk<Layout>::ReadAggregate(int64_t& i)
{
    const int32_t id = RecordAt(i).address();
    if (const int32_t* known = m_scan.m_aggregates.find(id))
        return *known;
    const int64_t definition = FindDefinition(m_scan.m_aggregateDefinitions, RecordKind::Aggregate, id, i);
    if (definition < 0) {
        CountError();
        return -1;
    }
    Nesting nesting(*this);
    if (!nesting.ok())
        return -1;
    NewSymbol();
    const int32_t aggregate = NewNode(0, 0, -1);
    Node(aggregate).hasMembers = true;
    // The node is cached before its members are read, so a member that refers back to the same
    // aggregate gets this node instead of recursing without end.
    m_scan.m_aggregates.try_emplace(id, aggregate);

    // The definition's index field is the member count. Records before each Member record are
    // passed over, each costing work, and the member's type follows it.
    const uint32_t memberCount = RecordAt(definition).index();
    int64_t j = definition;
    for (uint32_t m = 0; m < memberCount; ++m) {
        do {
            ++j;
            SpendWork();
            CheckRecord(j);
        } while (KindAt(j) != RecordKind::Member);
        ++j;
        const int32_t member = ReadType(j);
        if (member < 0)
            continue;
        {
            auto& links = m_scan.m_memberLinks;
            links.push_back({ member, -1 });
            const auto link = int32_t(links.size() - 1);
            PublicNameScan::TypeNode& a = Node(aggregate);
            if (a.lastMember >= 0)
                links[size_t(a.lastMember)].next = link;
            else
                a.firstMember = link;
            a.lastMember = link;
            // The size is the plain sum of member sizes, so members of 4 and 2 give 6; the sum
            // wraps as unsigned instead of overflowing.
            a.size = int32_t(uint32_t(a.size) + uint32_t(Node(member).size));
        }
        // A bit-field group is followed by one descriptor record per bit field, each counted as a
        // symbol.
        if (Node(member).typeCode != TypeCode::BitFieldGroup)
            continue;
        const uint32_t bitCount = RecordAt(j).index();
        for (uint32_t b = 0; b < bitCount; ++b) {
            ++j;
            CheckRecord(j);
            if (KindAt(j) != RecordKind::Descriptor)
                CountError();
            NewSymbol();
        }
    }
    return aggregate;
}

// In a used-global record the address names the function symbol, and a negative address means
// none. The owner is a symbol or, if negative, extern -1 - owner. The function is then marked as
// an entry.
template <typename Layout> void NameWalk<Layout>::AddUsedGlobal(int64_t i)
{
    const RecordView r = RecordAt(i);
    const int32_t function = r.address();
    if (function < 0)
        return;
    CheckSymbol(function);
    if (r.owner() >= 0)
        CheckSymbol(r.owner());
    else
        CheckExtern(-1 - int64_t(r.owner()));
    m_scan.m_functionEntries.try_emplace(uint64_t(function), true);
}

// The scan's side of the initial-value walk: the nodes kept by the walk, and value symbols only counted.
template <typename Layout> class NameWalk<Layout>::ValueGraph
{
public:
    using Node = const PublicNameScan::TypeNode*;
    using Element = bool;

    // Iterates a node's member links from the first link until the link -1, yielding each member's
    // node.
    class MemberRange
    {
    public:
        class iterator
        {
        public:
            iterator(const ValueGraph& graph, int32_t link)
                : m_graph(graph)
                , m_link(link)
            { }
            Node operator*() const { return m_graph.NodeAt(m_graph.Link(m_link).node); }
            iterator& operator++()
            {
                m_link = m_graph.Link(m_link).next;
                return *this;
            }
            bool operator!=(const iterator& other) const { return m_link != other.m_link; }

        private:
            const ValueGraph& m_graph;
            int32_t m_link;
        };
        iterator begin() const { return { m_graph, m_first }; }
        iterator end() const { return { m_graph, -1 }; }

        const ValueGraph& m_graph;
        int32_t m_first;
    };

    explicit ValueGraph(NameWalk& walk)
        : m_walk(walk)
    { }

    // Index -1 maps to a null node, since -1 marks a missing target.
    Node NodeAt(int32_t node) const { return node < 0 ? nullptr : &m_walk.m_scan.m_nodes[size_t(node)]; }
    const PublicNameScan::MemberLink& Link(int32_t link) const { return m_walk.m_scan.m_memberLinks[size_t(link)]; }

    bool Errors() const { return m_walk.m_errors; }
    // Each successful Enter must be matched by one Leave; a refused Enter counts an error instead.
    bool Enter()
    {
        if (LibraryRules::EnterNesting(m_walk.m_nesting))
            return true;
        m_walk.CountError();
        return false;
    }
    void Leave() { --m_walk.m_nesting; }
    void SpendWork() { m_walk.SpendWork(); }
    static bool PadsStructs() { return Layout::Enhanced; }

    static uint8_t TypeCode(Node n) { return n->typeCode; }
    static bool HasArray(Node n) { return n->hasArray; }
    static int64_t Low(Node n) { return n->low; }
    static int64_t High(Node n) { return n->high; }
    Node Target(Node n) const { return NodeAt(n->target); }
    static bool HasMembers(Node n) { return n->hasMembers; }
    MemberRange Members(Node n) const { return { *this, n->firstMember }; }
    static int32_t Alignment(Node n) { return n->alignment; }
    static int32_t Size(Node n) { return n->size; }

    // Every padding request returns this graph's one default node; only the symbol it would make
    // is counted.
    Node Padding(int32_t)
    {
        m_walk.NewSymbol();
        return &m_padding;
    }
    uint64_t ConstValueCount() const { return m_walk.m_constValues; }
    // Reads the stored record at index from the const values section, zero-filling any bytes past
    // the file's end. With the section at 1000, index 3 starts at 1000 + 3 × StoredSize. The first
    // byte is the kind and the bytes after it are the data.
    ConstValueRecord ConstValue(int64_t index) const
    {
        uint8_t bytes[ConstValueRecord::StoredSize] = {};
        const uint64_t at = m_walk.m_constValuesStart + uint64_t(index) * ConstValueRecord::StoredSize;
        if (at < m_walk.m_size)
            std::memcpy(bytes, m_walk.m_data + at, size_t(std::min<uint64_t>(sizeof bytes, m_walk.m_size - at)));
        ConstValueRecord r;
        r.Kind = bytes[0];
        std::memcpy(r.Data.data(), bytes + 1, r.Data.size());
        return r;
    }
    // Checks the index as a symbol, or a negative one as extern -1 - index (so -3 is extern 2). No
    // value is kept, so 0 is returned.
    int SymbolOrExtern(int32_t index) const
    {
        if (index >= 0)
            m_walk.CheckSymbol(index);
        else
            m_walk.CheckExtern(-1 - int64_t(index));
        return 0;
    }
    // Values are not kept, so copied bytes read as zero.
    static uint8_t Copied(int, uint64_t) { return 0; }
    // Each element counts one symbol and never stops the walk.
    bool PointerElement(int, uint8_t)
    {
        m_walk.NewSymbol();
        return true;
    }
    bool ValueElement(Node, int32_t, const std::array<uint8_t, 8>&)
    {
        m_walk.NewSymbol();
        return true;
    }
    static void Append(bool) { }

private:
    NameWalk& m_walk;
    PublicNameScan::TypeNode m_padding;
};

// Walks each public aggregate constant from its node, starting at its value index, to count the
// symbols its initial value makes.
template <typename Layout> void NameWalk<Layout>::BuildInitialValues()
{
    ValueGraph graph(*this);
    for (const auto& [node, valueIndex] : m_scan.m_aggregateConstants)
        InitialValueWalk<ValueGraph>(graph, valueIndex).Build(graph.NodeAt(node));
}

// Both layouts are instantiated here so that other files can call these members for either one.
template std::pair<bool, bool> NameWalk<ClassicLayout>::ReadVariable(int64_t&);
template std::pair<bool, bool> NameWalk<EnhancedLayout>::ReadVariable(int64_t&);
template void NameWalk<ClassicLayout>::ReadFunction(int64_t&);
template void NameWalk<EnhancedLayout>::ReadFunction(int64_t&);
template int32_t NameWalk<ClassicLayout>::ReadType(int64_t&);
template int32_t NameWalk<EnhancedLayout>::ReadType(int64_t&);
template int32_t NameWalk<ClassicLayout>::ReadAggregate(int64_t&);
template int32_t NameWalk<EnhancedLayout>::ReadAggregate(int64_t&);
template void NameWalk<ClassicLayout>::AddUsedGlobal(int64_t);
template void NameWalk<EnhancedLayout>::AddUsedGlobal(int64_t);
template void NameWalk<ClassicLayout>::BuildInitialValues();
template void NameWalk<EnhancedLayout>::BuildInitialValues();

} // namespace NameScan

#pragma once

#include "readers/libraries/ConstValueRecord.h"
#include "readers/libraries/CorruptLibraryError.h"
#include "readers/libraries/Symbol.h"

#include <array>
#include <cstdint>

// The building of an aggregate constant's initial values from the constant-value records, walking its type in
// memory order: written once for the full reader, which makes the value symbols, and for the public-name
// scan, which only needs to know whether the reader would give up on the way. Graph supplies the type nodes
// and what happens at each step:
//   Node (null-able), Errors(), Enter() (false when nested too deeply; the error is counted) and Leave(),
//   SpendWork(), TypeCode, HasArray, Low, High, Target, HasMembers, Members (a range of nodes), Alignment, Size,
//   PadsStructs(), Padding(size) (a new leaf of that size), ConstValueCount(), ConstValue(index),
//   Element (null-able), SymbolOrExtern(index) (an index outside the lists throws), PointerElement(target, size),
//   Copied(source, offset) (a byte of the source's value), ValueElement(leaf, size, bytes) and Append(element).
template <typename Graph> class InitialValueWalk
{
public:
    using Node = typename Graph::Node;
    using Element = typename Graph::Element;

    InitialValueWalk(Graph& graph, int64_t valueIndex)
        : m_graph(graph)
        , m_valueIndex(valueIndex)
    { }

    void Build(Node node)
    {
        if (m_graph.Errors() || !node)
            return;
        if (!m_graph.Enter())
            return;
        Walk(node);
        m_graph.Leave();
    }

private:
    void Walk(Node node)
    {
        Graph& g = m_graph;
        g.SpendWork();
        const uint8_t typeCode = g.TypeCode(node);
        if (typeCode == TypeCode::Array) {
            if (!g.HasArray(node)) {
                Build(g.Target(node));
                return;
            }
            for (int64_t k = g.Low(node); k <= g.High(node) && !g.Errors(); ++k) {
                g.SpendWork();
                Build(g.Target(node));
            }
            return;
        }
        if (typeCode == TypeCode::Struct) {
            if (!g.HasMembers(node)) {
                Build(g.Target(node));
                return;
            }
            for (Node member : g.Members(node)) {
                if (g.Errors())
                    return;
                const int64_t alignment = g.Alignment(member);
                if (g.PadsStructs() && alignment > 1) {
                    const int64_t rest = ((m_offset % alignment) + alignment) % alignment;
                    if (rest != 0) {
                        const int32_t size = int32_t(alignment - rest);
                        Leaf(g.Padding(size), size);
                    }
                }
                Build(member);
            }
            return;
        }
        Leaf(node, g.Size(node));
    }

    void Leaf(Node leaf, int32_t size)
    {
        std::array<uint8_t, 8> bytes {};
        const Element pointer = Fill(size, bytes);
        if (!m_graph.Errors())
            m_graph.Append(pointer ? pointer : m_graph.ValueElement(leaf, size, bytes));
        m_offset += size;
    }

    // Fills up to size bytes of the leaf (only the first eight are kept); gives a pointer element where the
    // records make one.
    Element Fill(int64_t size, std::array<uint8_t, 8>& bytes)
    {
        Graph& g = m_graph;
        int64_t filled = 0;
        auto put = [&](uint8_t b) {
            if (filled < int64_t(bytes.size()))
                bytes[size_t(filled)] = b;
            ++filled;
        };
        while (filled < size) {
            if (m_valueIndex < 0 || uint64_t(m_valueIndex) >= g.ConstValueCount())
                return Element {};
            g.SpendWork();
            const ConstValueRecord rec = g.ConstValue(m_valueIndex);
            switch (rec.Kind) {
            case ConstValueKind::Bytes4:
            case ConstValueKind::BytesN: {
                // A kind 19 record holds its own byte count in its last data byte; more than four cannot be there.
                const int n = rec.Kind == ConstValueKind::Bytes4 ? 4 : std::min<int>(rec.Data[3], 4);
                while (m_cursor <= n && filled < size)
                    put(rec.Data[size_t(m_cursor++ - 1)]);
                if (m_cursor > n) {
                    m_cursor = 1;
                    ++m_valueIndex;
                }
                break;
            }
            case ConstValueKind::SymbolAddress: {
                const ConstValueRecord next = Next();
                const auto target = g.SymbolOrExtern(static_cast<int32_t>(rec.dataU32()));
                m_valueIndex += 2;
                return g.PointerElement(target, next.Kind);
            }
            case ConstValueKind::CopiedBytes: {
                const ConstValueRecord next = Next();
                const auto source = g.SymbolOrExtern(static_cast<int32_t>(rec.dataU32()));
                const uint64_t offset = next.dataU32();
                for (uint64_t k = 0; k < next.Kind && filled < size; ++k)
                    put(g.Copied(source, offset + k));
                m_valueIndex += 2;
                break;
            }
            default:
                return Element {};
            }
        }
        return Element {};
    }

    ConstValueRecord Next() const
    {
        const int64_t index = m_valueIndex + 1;
        if (index < 0 || uint64_t(index) >= m_graph.ConstValueCount())
            throw CorruptLibraryError(LibraryFault::ConstValueIndex);
        return m_graph.ConstValue(index);
    }

    Graph& m_graph;
    int64_t m_offset = 0;
    int64_t m_valueIndex;
    int m_cursor = 1;
};

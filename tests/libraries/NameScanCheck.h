#pragma once

#include "readers/libraries/LibraryReaderBase.h"
#include "readers/libraries/MyHashedStringList.h"
#include "readers/libraries/PublicNameScan.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

// A full reader with a fresh symbol owner and the lists the register search once gave it.
struct FullReading
{
    SymbolStore owner;
    TMyHashedStringList variables;
    SymbolStringList types;
    SymbolStringList functions;
    std::unique_ptr<TLibraryReaderBase> reader;

    explicit FullReading(PublicNameScan::Format format)
        : reader(PublicNameScan::FullReader(format, &owner))
    {
        variables.SetHashing(true);
        reader->SetOutputLists(&variables, &types, &functions);
    }
};

// The public-name scan against the full reader: for the same bytes, the same result, the same reason for a
// failure, the same names in the same order, and the same answers to a search as the reader's hashed list
// gives. Empty when they agree, else what differs. The tests and the fuzz targets both ask it.
inline QString scanDisagreement(const QByteArray& data, PublicNameScan::Format format)
{
    FullReading full(format);
    const int result = full.reader->LoadFromData(data, false);
    const TMyHashedStringList& variables = full.variables;
    const TLibraryReaderBase* reader = full.reader.get();

    PublicNameScan scan;
    NameQuery everything;
    QStringList listed;
    const int scanned = scan.ScanData(format, data, everything, &listed);
    if (scanned != result)
        return QStringLiteral("result %1, the reader's %2").arg(scanned).arg(result);
    if (scan.errorString() != reader->errorString())
        return QStringLiteral("\"%1\", the reader's \"%2\"").arg(scan.errorString(), reader->errorString());
    if (listed != variables.strings()) {
        return QStringLiteral("names %1, the reader's %2")
            .arg(listed.join(QLatin1Char(',')), variables.strings().join(QLatin1Char(',')));
    }

    // Some listed names in another letter case, one twice, and names no file declares.
    QStringList probe { QStringLiteral("NO_SUCH_REGISTER"), QString() };
    const QStringList declared = variables.strings();
    for (qsizetype k : { qsizetype(0), declared.size() / 2, declared.size() - 1 }) {
        if (k >= 0 && k < declared.size()) {
            probe << declared.at(k).toLower() << declared.at(k) + QLatin1Char('X');
            if (!declared.at(k).isEmpty())
                probe << declared.at(k).chopped(1);
        }
    }
    if (!declared.isEmpty())
        probe << declared.last();
    int expected = 0;
    for (const QString& name : probe)
        expected += variables.indexOf(name) >= 0 ? 1 : 0;
    NameQuery query(probe);
    if (scan.ScanData(format, data, query) != result)
        return QStringLiteral("a search gives another result");
    if (query.FoundCount() != expected)
        return QStringLiteral("a search finds %1 names, the reader's list %2").arg(query.FoundCount()).arg(expected);
    return {};
}

// For the fuzz targets: stops the run, saying what differs, where the scan and the reader disagree.
inline void abortUnlessScanAgrees(const QByteArray& data, PublicNameScan::Format format)
{
    const QString difference = scanDisagreement(data, format);
    if (!difference.isEmpty()) {
        std::fprintf(stderr, "public-name scan and reader differ: %s\n", qPrintable(difference));
        std::abort();
    }
}

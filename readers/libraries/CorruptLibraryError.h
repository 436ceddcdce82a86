#pragma once

#include <stdexcept>

// Thrown inside a library reader when a record refers outside its lists or the file exceeds what the
// reader will do for it; LoadFromFile turns it into result 1.
class CorruptLibraryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the readers and the public-name scan say when they give up on a file's records; both say the same.
namespace LibraryFault {
constexpr const char* RecordIndex = "record index out of range";
constexpr const char* FileIndex = "file index out of range";
constexpr const char* SymbolIndex = "symbol index out of range";
constexpr const char* ExternIndex = "extern index out of range";
constexpr const char* ConstValueIndex = "constant-value index out of range";
constexpr const char* TooManySymbols = "the library describes more symbols than its records can hold";
constexpr const char* EndlessReferences = "the library's records refer to one another without end";
} // namespace LibraryFault

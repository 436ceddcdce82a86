#pragma once

#include <stdexcept>

// Thrown inside a library reader when a record refers outside its lists or the file exceeds what the
// reader will do for it; LoadFromFile turns it into result 1.
class CorruptLibraryError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

#pragma once

#include <QString>

class TLibraryPackage;

inline constexpr char WrongExtensionMessage[]
    = "Invalid package file extension. Package files must have '.qpkg' extension.";
inline constexpr char FinishedSuccessfullyMessage[] = "Finished successfully.";
inline constexpr char FinishedWithErrorsMessage[] = "Finished with errors.";

// The lines that open and close the log of every package load and save.
class PackageFileLog
{
public:
    explicit PackageFileLog(TLibraryPackage& package)
        : m_package(package)
    { }

    void banner(const QString& title);
    void closing(bool succeeded);

private:
    TLibraryPackage& m_package;
};

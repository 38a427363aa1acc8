// String tables and the texts filled from them: a translation may hold any "%" form.
#include "FuzzInput.h"

#include "windows/L10n.h"

// Puts the input on disk as a string table, looks a text up in it, then uses the same input as a
// format string, with arguments and without.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzInput::Folder folder;
    const QByteArray contents = FuzzInput::bytes(data, size);
    QDir(folder.path()).mkpath(QStringLiteral("en.lproj"));
    QFile table(folder.path() + QStringLiteral("/en.lproj/Localizable.json"));
    if (table.open(QIODevice::WriteOnly | QIODevice::Truncate))
        table.write(contents);
    table.close();
    const Localizer localizer(folder.path(), {QStringLiteral("en-US")});
    // Two of the arguments hold percent forms themselves, so filled-in text can look like a
    // placeholder too.
    const QStringList arguments{QStringLiteral("one"), QStringLiteral("%2$@"), QStringLiteral("%%")};
    localizer.text(QString::fromUtf8(contents.left(16)), arguments);
    L10n::format(QString::fromUtf8(contents), arguments);
    L10n::format(QString::fromUtf8(contents), {});
    return 0;
}

#include "base/linkpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// As many links as the kernel follows in one path before it says ELOOP.
constexpr int kMaxLinks = 40;

WritePath Refused(const QString& path, const BilingualText& why)
{
    return {{},
            why,
            BilingualText{QStringLiteral("%1是无法跟随的符号链接（%2），没有写入！").arg(path, why.zh),
                          QStringLiteral("%1 is a symbolic link that cannot be followed (%2); nothing was written!")
                              .arg(path, why.en)}};
}

BilingualText LoopWords()
{
    return {QStringLiteral("链接构成循环或链接层数过多"), QStringLiteral("its links form a loop or too long a chain")};
}

} // namespace

WritePath ResolveWritePath(const QString& path)
{
    QString at = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        const QByteArray name = QFile::encodeName(at);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0) {
            // A folder on the way that loops is the link's fault as much as the name's.
            if (errno == ELOOP)
                return Refused(path, LoopWords());
            // Nothing there (or a folder the writer will fail on in its own words): a new file.
            return {at, std::nullopt, std::nullopt};
        }
        if (!S_ISLNK(st.st_mode))
            return {at, std::nullopt, std::nullopt};
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(name.constData(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
            const QString system = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : ENAMETOOLONG));
            return Refused(path, {system, system});
        }
        const QString next = QFile::decodeName(QByteArray(target.data(), static_cast<qsizetype>(n)));
        // A relative link is read from the folder that holds it, as the kernel reads it.
        at = QDir::isAbsolutePath(next) ? next : at.left(at.lastIndexOf(QLatin1Char('/')) + 1) + next;
    }
    return Refused(path, LoopWords());
}

std::optional<BilingualText> UnfollowableLinkText(const QString& path)
{
    return ResolveWritePath(path).refused;
}

std::optional<BilingualText> UnfollowableLinkWords(const QString& path)
{
    const WritePath target = ResolveWritePath(path);
    if (!target.why)
        return std::nullopt;
    return BilingualText{QStringLiteral("是无法跟随的符号链接（%1）").arg(target.why->zh),
                         QStringLiteral("is a symbolic link that cannot be followed (%1)").arg(target.why->en)};
}

std::optional<BilingualText> UnfollowableLinkReadText(const QString& path)
{
    const std::optional<BilingualText> words = UnfollowableLinkWords(path);
    if (!words)
        return std::nullopt;
    return BilingualText{QStringLiteral("%1%2！").arg(path, words->zh),
                         QStringLiteral("%1 %2!").arg(path, words->en)};
}

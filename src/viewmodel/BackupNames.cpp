#include "viewmodel/BackupNames.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>

namespace {

// Letters, marks and numbers of any script keep a name readable in every language; all other
// characters (spaces, punctuation, path separators) could hurt in a file name.
bool isSlugCharacter(char32_t ch)
{
    return QChar::isLetterOrNumber(ch) || QChar::isMark(ch);
}

} // namespace

QString BackupNames::slug(const QString &action)
{
    QStringList pieces;
    QString piece;
    for (const char32_t ch : action.toLower().toUcs4()) {
        if (isSlugCharacter(ch)) {
            piece += QString::fromUcs4(&ch, 1);
        } else if (!piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.isEmpty() ? QStringLiteral("change") : pieces.join(QLatin1Char('-'));
}

QString BackupNames::fileName(const QString &filePath, const QString &action, const QDateTime &now)
{
    const QString name = QFileInfo(filePath).fileName();
    // Only a dot after the first character starts an extension: ".hidden" is a name without
    // one, as is "name." with nothing after the dot.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot + 1) : QStringLiteral("db");
    const QString stamp = QLocale().toString(now, QStringLiteral("yyyyMMdd-HHmmss"));
    return stem + QStringLiteral(".before-") + slug(action) + QLatin1Char('-') + stamp + QLatin1Char('.')
        + extension;
}

QString BackupNames::firstFreePath(const QString &path)
{
    // A link at a name takes it even when it points nowhere: the copy is never written through it.
    const auto isTaken = [](const QString &candidate) {
        return QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink();
    };
    if (!isTaken(path))
        return path;
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = info.dir().filePath(stem + QLatin1Char('-') + QString::number(n) + extension);
        if (!isTaken(candidate))
            return candidate;
    }
}

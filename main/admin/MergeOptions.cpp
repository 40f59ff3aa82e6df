/*
 * Checks and keeps the options of the database merge window, and holds the state of the
 * source-file picker it uses. ValidateMergeOptions checks the entries in a fixed order and stops
 * at the first refusal. BoxesForMatchType gives the states of the dependent boxes for a match
 * type. RegistryDatabaseFile takes the registry's file from the main connection string, so that
 * SourcePicker::choose can refuse that file as the source. CloseOtherWindows clears the way before
 * the merge window works. Every message here goes through the prompter under the "Database Merge"
 * title.
 */
#include "main/admin/MergeOptions.h"

#include "platform/db/ConnectionString.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WindowRegistry.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace quendle::admin {

namespace {
constexpr char kMergeTitle[] = "Database Merge";

// Shows a critical box and returns false, so each check can end in a single return refuse(...).
bool refuse(ui::Prompter& prompter, const QString& text)
{
    prompter.msgBox(text, ui::Buttons::OK, ui::Icon::Critical, kMergeTitle);
    return false;
}
} // namespace

bool MergeOptions::ValidateMergeOptions(const MergeEntries& e, ui::Prompter& prompter)
{
    // The order is source, then title, then cut-off; only the first failing check is shown.
    if (e.source.isEmpty())
        return refuse(prompter, "Please select a source database first.");
    // Blanks make a title: only the empty text is refused.
    if (e.title.isEmpty())
        return refuse(prompter, "Please enter the merge title first.");
    if (e.cutOff.isEmpty())
        return refuse(prompter, "Please enter a cut-off score first.");
    bool ok = false;
    // The text is trimmed, so " 75 " is accepted, while "7.5" or "abc" fail toInt. "0" parses but
    // is out of range, and "151" is stored as 151 and then refused; text that does not parse
    // stores 0.
    const int score = e.cutOff.trimmed().toInt(&ok);
    m_lngCutOffScore = ok ? score : 0;
    if (!ok || score < 1 || score > 150)
        return refuse(prompter, "Cut-off score must be between 1 and 150.");
    // The options are copied only after every check has passed, so a refusal leaves them as they
    // were.
    m_blnMissingFromRegistry = e.missingFromRegistry;
    m_blnTakeBestMatch = e.takeBestMatch;
    m_blnCreateNewStructures = e.createNewStructures;
    m_blnTumorsToPending = e.tumorsToPending;
    // A match type of 0 or 1 is kept; any other value, such as 5 or -1, becomes 2.
    m_lngMatchType = e.matchType == 0 || e.matchType == 1 ? e.matchType : 2;
    m_blnInexactTumorMatch = e.inexactTumorMatch;
    // All five counters restart at zero on each successful validation.
    for (std::int32_t& counter : m_lngCounters)
        counter = 0;
    return true;
}

MatchTypeBoxes BoxesForMatchType(int matchType)
{
    // The six values follow the field order of MatchTypeBoxes. Type 0 unticks and disables best
    // match and missing. Type 1 ticks and enables all three. Any other type ticks and enables best
    // match, ticks and disables missing. Create is always ticked and enabled.
    switch (matchType) {
    case 0:
        return {false, false, false, false, true, true};
    case 1:
        return {true, true, true, true, true, true};
    default:
        return {true, true, false, false, true, true};
    }
}

QString RegistryDatabaseFile(const QString& mainConnect)
{
    const db::ConnectionString cs(mainConnect);
    const QString driver = cs.value({"Driver"});
    // A server connection yields no file. This covers either PostgreSQL driver name in any letter
    // case, and any string with a Server or Host key. An empty result makes choose skip its
    // comparison.
    if (driver.compare("PostgreSQL", Qt::CaseInsensitive) == 0 || driver.compare("QPSQL", Qt::CaseInsensitive) == 0 ||
        cs.has("Server") || cs.has("Host"))
        return {};
    return cs.value({"Data Source", "Database", "DBQ"});
}

QStringList SourcePicker::FileTypes()
{
    return {"SQLite Database (*.sqlite)", "All Files (*.*)"};
}

SourcePicker::SourcePicker(const QString& folder)
    : m_folder(QDir(folder).absolutePath())
{
}

bool SourcePicker::setFolder(const QString& folder)
{
    const QFileInfo info(folder);
    // Both QFileInfo and QDir must find the folder readable. On failure m_folder is left
    // unchanged.
    if (!info.isDir() || !info.isReadable() || !QDir(folder).isReadable())
        return false;
    m_folder = QDir(folder).absolutePath();
    return true;
}

void SourcePicker::setFileType(int index)
{
    // Only index 1 selects all files. Any other index, including one out of range, falls back to
    // the *.sqlite pattern.
    m_fileType = index == 1 ? 1 : 0;
}

QStringList SourcePicker::files() const
{
    // An empty filter list makes entryList return every file, matching "All Files (*.*)". Hidden
    // and system files are included under either pattern, and names are sorted ignoring case.
    const QStringList pattern = m_fileType == 0 ? QStringList{"*.sqlite"} : QStringList{};
    return QDir(m_folder).entryList(pattern, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
}

QStringList SourcePicker::subfolders() const
{
    return QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

QStringList SourcePicker::drives()
{
    QStringList roots;
    // Volumes that are not valid or not ready are skipped. A root path shared by several volumes
    // is listed once.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots << volume.rootPath();
    roots.sort();
    return roots;
}

std::optional<QString> SourcePicker::choose(const QString& fileName, const QString& registryFile,
                                            ui::Prompter& prompter) const
{
    if (fileName.isEmpty())
        return std::nullopt;
    // Paths keep their letter case: the file system tells them apart.
    const QString candidate = QDir(m_folder).absoluteFilePath(fileName);
    // canonicalFilePath resolves links and ".." so that two spellings of one file compare equal.
    // It is empty for a file that does not exist, which then never matches the registry.
    const QString canonical = QFileInfo(candidate).canonicalFilePath();
    const QString registry = registryFile.isEmpty() ? QString() : QFileInfo(registryFile).canonicalFilePath();
    if (!registry.isEmpty() && canonical == registry) {
        refuse(prompter, "Registry database and Source database cannot be the same.");
        return std::nullopt;
    }
    // The absolute path is returned, not its canonical form.
    return candidate;
}

bool CloseOtherWindows(ui::WindowRegistry& registry, ui::Prompter& prompter, const QString& mergeName)
{
    // The lambda reads the registry again on each call, so each pass sees the windows the previous
    // pass closed. The main window and the merge window, compared ignoring case, never count.
    const auto others = [&] {
        QStringList names;
        for (const QString& name : registry.names())
            if (name.compare("frmQuendle", Qt::CaseInsensitive) != 0 && name.compare(mergeName, Qt::CaseInsensitive) != 0)
                names << name;
        return names;
    };
    // When no other window is open, no question is asked.
    if (others().isEmpty())
        return true;
    const ui::Answer answer = prompter.msgBox(
        QString("All other forms and operations must be closed before the Database Merge can be used.") + "\n\n" +
            "Close all other forms and operations now?",
        ui::Buttons::YesNo, ui::Icon::Question, kMergeTitle);
    if (answer != ui::Answer::Yes)
        return false;
    // A window that keeps refusing to close would be asked for ever: give up after a few passes.
    for (int pass = 0; pass < 10; ++pass) {
        const QStringList names = others();
        if (names.isEmpty())
            return true;
        for (const QString& name : names)
            if (QWidget* w = registry.find(name); w && w->close())
                registry.remove(w);
    }
    // After the tenth pass, the result is true only if every other window is gone.
    return others().isEmpty();
}

} // namespace quendle::admin

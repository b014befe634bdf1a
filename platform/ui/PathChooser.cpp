/*
 * A chooser dialog for files or a folder. ChooserEntries lists a folder's subfolders and then its
 * matching regular files. OpenFolder shows them in the list and keeps m_entries beside it, row for
 * row. accept turns the selection or the name box's text into m_chosen. Selecting rows writes
 * their names into the name box, and a typed name wins over the selection only once the user has
 * edited that box. The typed text may be an absolute path, a "~/" path, a folder to open, or a
 * wildcard pattern that replaces the filter.
 */
#include "platform/ui/PathChooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/core/FileSystem.h"
#include "platform/core/FolderIdentity.h"
#include "platform/core/TextConversion.h"
#include "platform/ui/WidgetText.h"

namespace {

// Only A-Z are folded, so the match ignores case for ASCII letters alone; every other character
// must match exactly.
wchar_t FoldAsciiCase(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// stat follows symbolic links, so a link to a regular file counts; a broken link, a folder or a
// device does not.
bool IsRegularFileAt(const CString& path) {
    struct stat st {};
    return ::stat(ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasWildcard(const CString& text) { return text.find_first_of(L"*?") != CString::npos; }

// Falls back to the root when HOME is unset or empty.
CString HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? FromUtf8(home) : CString(kPathSeparatorString);
}

// The folder a path lies in, with its trailing separator; "/" for the root.
CString ParentOf(const CString& folder) {
    CString path = folder;
    while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
    // For "/a/b/" the loop leaves "/a/b", slash is 2 and the result is "/a/"; for "/a" slash is 0,
    // and with no separator it is -1, so both give the root.
    const int slash = path.ReverseFind(kPathSeparator);
    return slash <= 0 ? CString(kPathSeparatorString) : path.Left(slash + 1);
}

// A folder as the callers take it: no trailing separator, except for the root.
CString WithoutTrailingSeparator(CString folder) {
    while (folder.size() > 1 && folder.back() == kPathSeparator) folder.pop_back();
    return folder;
}

}  // namespace

// Example: "ab.c" against "*.c". The star is noted with resumeAt 0. Then 'a' and 'b' fail against
// '.', so each time the star takes one more character. Then ".c" matches and p reaches the end,
// giving true. An empty pattern matches only an empty name.
bool MatchesNamePattern(const CString& name, const CString& pattern) {
    // Iterative wildcard match: on a mismatch, the last "*" takes one more character.
    std::size_t n = 0, p = 0, starAt = CString::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == L'?' || FoldAsciiCase(pattern[p]) == FoldAsciiCase(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != CString::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

// Folders come first, then files, each group in the order the finder gives. Names starting with a
// dot are never listed.
std::vector<ChooserEntry> ChooserEntries(const CString& folder, const std::vector<CString>& patterns, bool foldersOnly) {
    std::vector<ChooserEntry> folders, files;
    const CString root = WithTrailingSeparator(folder);
    CFileFind finder;
    BOOL more = finder.FindFile(root + L"*");
    while (more) {
        // FindNextFile tells whether another entry follows, so the entry it has just fetched is
        // still handled when it returns false.
        more = finder.FindNextFile();
        const CString name = finder.GetFileName();
        if (finder.IsDots() || name.empty() || name[0] == L'.') continue;
        const CString path = root + name;
        // A symbolic link is listed as a folder when FolderIdentityOf accepts its path, so it can
        // be opened like one.
        if (finder.IsDirectory() || (finder.IsSymbolicLink() && FolderIdentityOf(path))) {
            folders.push_back({name, true});
            continue;
        }
        // In folder mode no file is listed; anything that is not a regular file is left out in
        // every mode.
        if (foldersOnly || !IsRegularFileAt(path)) continue;
        // With no patterns, every regular file is wanted.
        const bool wanted = patterns.empty() || std::any_of(patterns.begin(), patterns.end(), [&](const CString& p) {
                                return MatchesNamePattern(name, p);
                            });
        if (wanted) files.push_back({name, false});
    }
    finder.Close();
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

CPathChooser::CPathChooser(PathChooserOptions options, QWidget* parent)
    : QDialog(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("pathChooser"));
    setWindowTitle(ToQString(m_options.title));
    setSizeGripEnabled(true);
    resize(640, 420);
    const bool folderMode = m_options.mode == PathChooserOptions::Mode::kFolder;

    m_location = new QLineEdit(this);
    m_location->setObjectName(QStringLiteral("locationEdit"));
    auto* up = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), this);
    up->setObjectName(QStringLiteral("upButton"));
    up->setAutoDefault(false);
    up->setToolTip(QStringLiteral("Up one level"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("entryList"));
    // Only kFiles mode allows several rows to be selected.
    m_list->setSelectionMode(m_options.mode == PathChooserOptions::Mode::kFiles ? QAbstractItemView::ExtendedSelection
                                                                                 : QAbstractItemView::SingleSelection);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("fileNameEdit"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Look in:"), this));
    top->addWidget(m_location, 1);
    top->addWidget(up);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(folderMode ? QStringLiteral("Folder:") : QStringLiteral("File name:"), this));
    bottom->addWidget(m_name, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CPathChooser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPathChooser::reject);
    connect(up, &QPushButton::clicked, this, [this] { OpenFolder(ParentOf(m_folder)); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { OpenEntry(m_list->row(item)); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        // The name box shows what is selected, as the system's dialogs do.
        std::vector<CString> names;
        for (const ChooserEntry* entry : SelectedEntries()) {
            // Only entries of the mode's kind are taken: folders in folder mode, files otherwise.
            // When none is selected, the name box keeps its text.
            if (entry->folder == (m_options.mode == PathChooserOptions::Mode::kFolder)) names.push_back(entry->name);
        }
        // setText clears the box's modified flag, so accept treats a name shown here as the
        // selection, not as typed text.
        if (names.size() == 1) m_name->setText(ToQString(names.front()));
        if (names.size() > 1) {
            CString joined;
            // Two names, a.txt and b.txt, give "a.txt" "b.txt", each quoted and separated by a
            // space.
            for (const CString& name : names) joined += (joined.empty() ? L"\"" : L" \"") + name + L"\"";
            m_name->setText(ToQString(joined));
        }
    });

    const CString start = m_options.folder.empty() ? HomeFolder() : m_options.folder;
    // Tries the given folder (or home when none is given), then home, then the root.
    if (!OpenFolder(start) && !OpenFolder(HomeFolder())) OpenFolder(kPathSeparatorString);
    // A pattern stands there too: confirmed, it narrows the list as the filter does.
    m_name->setText(ToQString(m_options.name));
    m_name->setFocus();
}

BOOL CPathChooser::OpenFolder(const CString& folder) {
    // On failure m_folder and the list stay as they were. Callers use FALSE to try another folder
    // or to restore the location box.
    if (folder.empty() || !FolderIdentityOf(folder)) return FALSE;
    // m_folder always ends in a separator, so PathOf can simply append a name.
    m_folder = WithTrailingSeparator(folder);
    m_entries = ChooserEntries(m_folder, m_options.patterns, m_options.mode == PathChooserOptions::Mode::kFolder);
    m_list->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    // Rows are added in m_entries order, so row i stands for m_entries[i].
    for (const ChooserEntry& entry : m_entries)
        new QListWidgetItem(entry.folder ? folderIcon : fileIcon, ToQString(entry.name), m_list);
    m_location->setText(ToQString(m_folder));
    return TRUE;
}

std::vector<CString> CPathChooser::ListedNames() const {
    std::vector<CString> names;
    for (const ChooserEntry& entry : m_entries) names.push_back(entry.name);
    return names;
}

// Rows whose names are not in names end up unselected.
void CPathChooser::SelectNames(const std::vector<CString>& names) {
    m_list->clearSelection();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (std::find(names.begin(), names.end(), m_entries[i].name) != names.end())
            m_list->item(static_cast<int>(i))->setSelected(true);
    }
}

// Rows and entries are filled together; a row the list reports while it is being
// cleared has no entry and is passed over.
std::vector<const ChooserEntry*> CPathChooser::SelectedEntries() const {
    std::vector<const ChooserEntry*> selected;
    for (QListWidgetItem* item : m_list->selectedItems()) {
        const int row = m_list->row(item);
        if (row >= 0 && row < static_cast<int>(m_entries.size())) selected.push_back(&m_entries[static_cast<std::size_t>(row)]);
    }
    return selected;
}

// Relies on m_folder's trailing separator.
CString CPathChooser::PathOf(const CString& name) const { return m_folder + name; }

// Only a leading "~/" is expanded; a bare "~" is taken as a name in the current folder.
CString CPathChooser::TypedPath() const {
    CString text = FromQString(m_name->text());
    text.Trim();
    if (text.empty()) return text;
    if (text[0] == kPathSeparator) return text;
    if (text.size() >= 2 && text[0] == L'~' && text[1] == kPathSeparator) return WithTrailingSeparator(HomeFolder()) + text.Mid(2);
    return PathOf(text);
}

// A folder row opens it and empties the name box; a file row runs accept, which takes whatever is
// selected.
void CPathChooser::OpenEntry(int row) {
    if (row < 0 || row >= static_cast<int>(m_entries.size())) return;
    const ChooserEntry& entry = m_entries[static_cast<std::size_t>(row)];
    if (entry.folder) {
        const CString path = PathOf(entry.name);
        OpenFolder(path);
        m_name->clear();
    } else {
        accept();
    }
}

void CPathChooser::accept() {
    // Enter in the location box opens the folder typed there.
    if (m_location->hasFocus()) {
        // A folder that cannot be opened puts the current folder back in the location box.
        if (!OpenFolder(FromQString(m_location->text()))) m_location->setText(ToQString(m_folder));
        return;
    }
    const bool folderMode = m_options.mode == PathChooserOptions::Mode::kFolder;
    std::vector<CString> files;
    std::vector<CString> folders;
    for (const ChooserEntry* entry : SelectedEntries()) (entry->folder ? folders : files).push_back(PathOf(entry->name));
    // A selection the name box still shows is taken by its own bytes; a name typed
    // over it is taken as typed.
    const bool typedOver = m_name->isModified() && !TypedPath().empty();
    if (folderMode) {
        CString chosen = WithoutTrailingSeparator(m_folder);
        // In folder mode the choice is a single selected folder, unless the user typed over it.
        // Next comes the typed path, then the current folder itself.
        if (!typedOver && folders.size() == 1) chosen = folders.front();
        else if (!TypedPath().empty()) chosen = TypedPath();
        // The dialog stays open when the chosen path is no folder.
        if (!FolderIdentityOf(chosen)) return;
        m_chosen = {WithoutTrailingSeparator(chosen)};
        QDialog::accept();
        return;
    }
    // Selected files win unless the user typed over the selection.
    if (!typedOver && !files.empty()) {
        m_chosen = files;
        QDialog::accept();
        return;
    }
    // A single selected folder is opened rather than returned.
    if (!typedOver && folders.size() == 1) {
        OpenFolder(folders.front());
        m_name->clear();
        return;
    }
    CString typed = TypedPath();
    if (typed.empty()) return;
    // A typed folder is opened, and the dialog stays open.
    if (FolderIdentityOf(typed)) {
        OpenFolder(typed);
        m_name->clear();
        return;
    }
    const CString name = typed.Mid(typed.ReverseFind(kPathSeparator) + 1);
    // A pattern typed and confirmed narrows the list, as the filter does.
    if (HasWildcard(name)) {
        // The pattern replaces every filter for the rest of the dialog's life.
        m_options.patterns = {name};
        OpenFolder(m_folder);
        return;
    }
    // The extension is added only when the name has no dot: "report" with defaultExtension "txt"
    // becomes "report.txt".
    if (!m_options.defaultExtension.empty() && name.Find(L'.') < 0) typed += L"." + m_options.defaultExtension;
    // Checked after the extension is added; a missing file keeps the dialog open.
    if (m_options.mustExist && !IsRegularFileAt(typed)) return;
    m_chosen = {typed};
    QDialog::accept();
}

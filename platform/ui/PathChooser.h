#pragma once
// The dialog behind the file dialog and the folder browser. The toolkit's own
// file dialog leaves out every name that is not valid UTF-8, so a folder of old
// Latin-1 names looks empty in it; this one lists a folder through the layer's
// walker (CFileFind), shows such a name with a replacement character and hands
// it back with its own bytes. A typed path is taken whatever its length.
#include <QDialog>
#include <vector>

#include "platform/core/CString.h"

class QLineEdit;
class QListWidget;

struct PathChooserOptions {
    enum class Mode { kOneFile, kFiles, kFolder };
    Mode mode = Mode::kOneFile;
    std::vector<CString> patterns;  // name patterns of the files listed ("*.docx"); none: every file
    CString title;
    CString folder;                 // where it opens; the home folder when this is none
    CString name;                   // the name box's first text
    CString defaultExtension;       // added to a typed name without one ("docx")
    bool mustExist = false;         // a typed file must exist (kOneFile)
};

// True when name matches pattern: "*" any run of characters, "?" any one, the
// letters A-Z without regard to case, as the system's dialogs match.
bool MatchesNamePattern(const CString& name, const CString& pattern);

struct ChooserEntry {
    CString name;
    bool folder = false;
};
// What the chooser lists in folder: its sub-folders (links to folders included)
// first, then, unless foldersOnly, its regular files (links to them included)
// whose names match one of patterns, each group in byte order. Names beginning
// with "." are hidden, as in the system's dialogs. Empty for no readable folder.
std::vector<ChooserEntry> ChooserEntries(const CString& folder, const std::vector<CString>& patterns, bool foldersOnly);

class CPathChooser : public QDialog {
public:
    CPathChooser(PathChooserOptions options, QWidget* parent);

    // Lists folder (a path, trailing separator or not); FALSE, and nothing changes,
    // when it is no folder.
    BOOL OpenFolder(const CString& folder);
    CString CurrentFolder() const { return m_folder; }
    // The listed names, in order, as the user sees them but with their own bytes.
    std::vector<CString> ListedNames() const;
    // Selects the listed entries of these names (the user's clicks).
    void SelectNames(const std::vector<CString>& names);
    // The paths chosen once the dialog was accepted: files, or one folder.
    const std::vector<CString>& Chosen() const { return m_chosen; }

    void accept() override;

private:
    std::vector<const ChooserEntry*> SelectedEntries() const;
    CString PathOf(const CString& name) const;
    CString TypedPath() const;
    void OpenEntry(int row);

    PathChooserOptions m_options;
    CString m_folder;  // the listed folder, with a trailing separator
    std::vector<ChooserEntry> m_entries;
    std::vector<CString> m_chosen;
    QLineEdit* m_location = nullptr;
    QListWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
};

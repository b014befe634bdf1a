/*
 * Shows the HTML pages behind a compiled help file in a Qt window of the program's own.
 * ShowHtmlHelp maps the .chm path to its pages folder and reads the title, default topic and topic
 * list from the first *.hhp and *.hhc there. It then shows or raises a single HelpWindow, which
 * sits behind a guarded pointer. The window lists the topics beside a text browser, and every path
 * to a page, whether from clicks, keys or links, goes through Show. Show displays only files
 * inside the pages folder and marks the matching topic without starting another display.
 */
#include "platform/ui/HtmlHelp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include "platform/ui/WidgetText.h"

namespace {

constexpr int kWindowWidth = 900;
constexpr int kWindowHeight = 600;
constexpr int kContentsWidth = 230;

struct Topic {
    QString name;
    QString page;  // relative to the pages folder
};

struct HelpProject {
    QString title;
    QString defaultTopic = QStringLiteral("index.htm");
    QList<Topic> topics;
};

// A file that cannot be opened gives empty text, and so does the empty path FirstFile returns when
// nothing matches; a missing project file then leaves the defaults of HelpProject.
QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QString FirstFile(const QDir& folder, const QString& pattern) {
    // Names are sorted, so with several matching files the first by name is used.
    const QStringList names = folder.entryList({pattern}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : folder.filePath(names.first());
}

// The [OPTIONS] lines "Title=" and "Default topic=" of the project file, and the
// topics of the contents file in their order ("Name" and "Local" of each entry).
HelpProject ReadProject(const QDir& folder) {
    HelpProject project;
    // The offsets 6 and 14 are the lengths of "Title=" and "Default topic="; "Default
    // topic=intro.htm" gives "intro.htm". A later line overrides an earlier one.
    for (const QString& line : ReadText(FirstFile(folder, QStringLiteral("*.hhp"))).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("Title="), Qt::CaseInsensitive))
            project.title = trimmed.mid(6).trimmed();
        if (trimmed.startsWith(QLatin1String("Default topic="), Qt::CaseInsensitive))
            project.defaultTopic = trimmed.mid(14).trimmed();
    }
    // The non-greedy body makes each <object>...</object> pair one entry instead of one match
    // running to the last closing tag. Both expressions are static, so they are built only once.
    static const QRegularExpression entry(
        QStringLiteral(R"re(<object[^>]*>(.*?)</object>)re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression param(QStringLiteral(R"re(<param\s+name="([^"]*)"\s+value="([^"]*)")re"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString contents = ReadText(FirstFile(folder, QStringLiteral("*.hhc")));
    for (auto it = entry.globalMatch(contents); it.hasNext();) {
        const QString body = it.next().captured(1);
        Topic topic;
        for (auto p = param.globalMatch(body); p.hasNext();) {
            const auto match = p.next();
            if (match.captured(1).compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) topic.name = match.captured(2);
            if (match.captured(1).compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0) topic.page = match.captured(2);
        }
        // An entry that lacks either a Name or a Local value is left out of the topic list.
        if (!topic.name.isEmpty() && !topic.page.isEmpty()) project.topics << topic;
    }
    return project;
}

// The topics on the left, the page on the right; links between pages are followed
// inside the window, links to anything else are not.
class HelpWindow : public QWidget {
public:
    HelpWindow(const QDir& folder, const HelpProject& project) : m_folder(folder) {
        // The window deletes itself when closed; the QPointer held by OpenWindow then turns null,
        // so the next ShowHtmlHelp builds a new window.
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("helpWindow"));
        setWindowTitle(project.title.isEmpty() ? QStringLiteral("Help") : project.title);
        resize(kWindowWidth, kWindowHeight);

        auto* splitter = new QSplitter(this);
        m_contents = new QListWidget(splitter);
        m_contents->setObjectName(QStringLiteral("helpContents"));
        for (const Topic& topic : project.topics) {
            auto* item = new QListWidgetItem(topic.name, m_contents);
            item->setData(Qt::UserRole, topic.page);
        }
        m_page = new QTextBrowser(splitter);
        m_page->setObjectName(QStringLiteral("helpPage"));
        // The browser does not follow links on its own: anchorClicked sends them through Show,
        // where the folder check applies.
        m_page->setOpenLinks(false);
        m_page->setSearchPaths({folder.absolutePath()});
        splitter->addWidget(m_contents);
        splitter->addWidget(m_page);
        splitter->setSizes({kContentsWidth, kWindowWidth - kContentsWidth});
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(splitter);

        // A click shows its topic, and so does moving through the topics with the keys.
        connect(m_contents, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { Show(item->data(Qt::UserRole).toString()); });
        // Show also changes the current row, but it blocks the list's signals while doing so, so
        // this handler does not call Show a second time.
        connect(m_contents, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            if (item) Show(item->data(Qt::UserRole).toString());
        });
        connect(m_page, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            // Links that are neither relative nor local files, such as web addresses, do nothing.
            // For a relative link only the path is passed, so any fragment is dropped, and Show
            // resolves the path against the pages folder.
            if (url.isRelative() || url.isLocalFile()) Show(url.isLocalFile() ? url.toLocalFile() : url.path());
        });
        Show(project.defaultTopic);
    }

    void Show(const QString& page) {
        const QString path = QFileInfo(page).isAbsolute() ? page : m_folder.filePath(page);
        // Only the help's own pages are shown.
        if (!QFileInfo(path).canonicalFilePath().startsWith(m_folder.canonicalPath() + QLatin1Char('/'))) return;
        m_page->setSource(QUrl::fromLocalFile(path));
        const QString name = QFileInfo(path).fileName();
        // The blocker stops setCurrentRow from emitting currentItemChanged and showing the page
        // again. Rows are compared with the file name alone, and when several rows match, the last
        // one stays current.
        const QSignalBlocker marking(m_contents);  // the page is shown already
        for (int i = 0; i < m_contents->count(); ++i)
            if (m_contents->item(i)->data(Qt::UserRole).toString() == name) m_contents->setCurrentRow(i);
    }

private:
    QDir m_folder;
    QListWidget* m_contents;
    QTextBrowser* m_page;
};

// A function-local static keeps one window for the whole program; QPointer clears itself when the
// window is deleted.
QPointer<HelpWindow>& OpenWindow() {
    static QPointer<HelpWindow> window;
    return window;
}

}  // namespace

CString HtmlHelpPagesFolder(const CString& chmPath) {
    const QFileInfo file(ToQString(chmPath));
    // The suffix is compared without regard to case, so "GUIDE.CHM" counts as a help file; any
    // other path gives an empty result.
    if (file.suffix().compare(QLatin1String("chm"), Qt::CaseInsensitive) != 0) return CString();
    // For "/opt/app/guide.chm" this gives "/opt/app/guide.help/". completeBaseName keeps inner
    // dots, so "a.b.chm" gives "a.b.help/".
    return FromQString(file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".help/"));
}

bool ShowHtmlHelp(const CString& chmPath) {
    const CString folderPath = HtmlHelpPagesFolder(chmPath);
    if (folderPath.IsEmpty()) return false;
    const QDir folder(ToQString(folderPath));
    const HelpProject project = ReadProject(folder);
    // The default topic must exist as a file, or no window opens. A project file without a default
    // topic falls back to index.htm.
    if (!QFileInfo(folder.filePath(project.defaultTopic)).isFile()) return false;
    // Only a missing window is built here; an open one is raised as it is and keeps its current
    // page, so the project just read is not used in that case.
    if (!OpenWindow()) {
        OpenWindow() = new HelpWindow(folder, project);
        // A new help window starts in the middle of the screen, over the wizard.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            OpenWindow()->move(screen->availableGeometry().center() - OpenWindow()->rect().center());
    }
    OpenWindow()->show();
    OpenWindow()->raise();
    OpenWindow()->activateWindow();
    return true;
}

#pragma once
// Well-formedness checks with a real XML parser (expat, namespaces on): whole
// package parts, and fragments of word/document.xml in the context of a root
// start tag. A part that fails is damaged; nothing of it may enter a package.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/CString.h"

// An element's name as the parser reports it: its namespace and local name.
struct XmlName {
    std::string_view uri;  // empty for a name without namespace
    std::string_view local;
};

// Attributes as the parser reports them: name, value, name, value, ..., null.
// Names of namespaced attributes are "uri local".
using XmlAttributes = const char**;

// What a parser made with namespaces stands between a name's namespace and its
// local name; a blank can stand in neither.
inline constexpr char kXmlNameSeparator = ' ';
// Such a name ("uri local" or "local") split into its two halves.
XmlName SplitXmlName(const char* name);

// The value of the attribute (uri, local) or null.
const char* FindXmlAttribute(XmlAttributes attributes, std::string_view uri, std::string_view local);

struct XML_ParserStruct;
// An expat parser with namespaces on, its names split by kXmlNameSeparator; null
// when the heap has none.
using XmlParser = std::unique_ptr<XML_ParserStruct, void (*)(XML_ParserStruct*)>;
XmlParser MakeNamespaceParser();
// Feeds the whole file at path to parser, whose handlers are set, in 64 KiB pieces.
// True when the parser took all of it; false when the file cannot be opened, a
// handler stopped the parser, the parser refused a piece, or stopped (asked before
// each read, when given) answered true.
bool ParseXmlFile(const CString& path, XML_ParserStruct* parser, const std::function<bool()>& stopped = {});

// Reads a whole file through the parser, calling onElement for every start tag.
// True when the file is well-formed, namespace-well-formed XML without a
// document type declaration (package parts never have one, and refusing it
// keeps entity expansion out). When stopped is given, it is asked before each
// read of the file, and the reading gives false once it answers true.
bool ReadXmlFile(const CString& path, const std::function<void(const XmlName&, XmlAttributes)>& onElement,
                 const std::function<bool()>& stopped = {});
bool IsWellFormedXmlFile(const CString& path, const std::function<bool()>& stopped = {});

// True for a part that the package holds as XML: ".xml" and ".rels", in any case.
bool IsXmlPartName(std::wstring_view name);

// Checks fragments of content that go between a fixed opening text (an XML
// declaration, a root start tag and more start tags) and its closing text.
//
// The opening is read once. A check does not parse the whole root start tag
// again: a root may declare thousands of namespaces in tens of kilobytes, and a
// document may have tens of thousands of blocks to check one by one. Each
// fragment is checked under a root that declares only the prefixes of the
// fragment's element and attribute names, with the same namespaces, which gives
// the same result.
class XmlFragmentCheck {
public:
    // Decides which elements of a fragment are to be left out: asked at each
    // start tag outside an element already left out.
    class Filter {
    public:
        virtual ~Filter() = default;
        virtual bool LeaveOut(const XmlName& name, XmlAttributes attributes) const = 0;
    };
    struct Range {
        std::size_t begin, end;  // bytes of the fragment
    };

    XmlFragmentCheck(std::string opening, std::string closing);
    ~XmlFragmentCheck();
    XmlFragmentCheck(const XmlFragmentCheck&) = delete;
    XmlFragmentCheck& operator=(const XmlFragmentCheck&) = delete;

    // True when opening + fragment + closing is well-formed. cuts receives the
    // byte ranges of the elements that filter leaves out, in order; the fragment
    // without them is well-formed too. Takes time in proportion to the fragment
    // and the declarations it needs, not to the root start tag.
    bool Check(std::string_view fragment, const Filter* filter, std::vector<Range>& cuts);
    // The root element's name in the opening ("namespace local"); empty when the
    // opening is not well-formed.
    const std::string& RootName() const { return m_rootName; }

private:
    struct State;
    // A namespace declaration of the root start tag.
    struct Declaration {
        std::string_view prefix;  // as written; empty for the default namespace
        std::string_view text;    // the attribute as written: xmlns:p="..."
        std::string uri;          // as the parser reports it
        std::string standIn;      // for a long namespace, the attribute with a short stand-in
        bool needed = false;      // by the fragment being checked
    };

    void ReadOpening();
    bool FindDeclarations(std::string_view rootTag);
    // Marks the declarations of the prefixes that text could use; adds each one
    // marked to m_needed.
    void MarkPrefixes(std::string_view text);
    // The same for the prefixes of the element and attribute names in text, which
    // are all that the parser resolves: text, values and comments that merely
    // mention a prefix do not make a check declare it. Where text is well-formed
    // it marks every prefix that the parser will look up; where it is not, the
    // check fails under any root, so what is marked there does not matter.
    void MarkNamePrefixes(std::string_view text);
    // The opening with a root that declares only the needed prefixes; a long
    // namespace is declared with its stand-in unless it is in real.
    std::string ReducedOpening(const std::vector<std::size_t>& real) const;
    // Parses opening + fragment + closing.
    bool Parse(std::string_view opening, std::string_view fragment, const Filter* filter, std::vector<Range>& cuts,
               State& state);

    std::string m_opening, m_closing;
    std::string m_rootName;
    void* m_parser = nullptr;
    unsigned long m_hashSalt = 0;
    bool m_openingWellFormed = false;
    // False when the opening cannot be reduced (a namespace declared outside the
    // root, a root the declarations could not be found in): every check then
    // reads the whole opening.
    bool m_reducible = false;
    std::size_t m_rootNameEnd = 0, m_rootEnd = 0;  // where the root's name and its start tag end
    std::vector<Declaration> m_declarations;
    std::unordered_map<std::string_view, std::size_t> m_byPrefix;
    std::unordered_set<std::string_view> m_longUris;  // the namespaces that have stand-ins
    std::vector<std::size_t> m_always;  // declarations the opening itself needs
    std::vector<std::size_t> m_needed;
    std::string m_standInBase;  // every stand-in namespace begins with it
};

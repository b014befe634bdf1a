#pragma once
// Which parts make the rebuilt package and where each comes from. The damaged
// package's recoverable parts are preferred to the template's; every part that
// the kept relationships reach is carried over with them, and nothing else: a
// salvaged file that nothing references stays out. A damaged XML part never
// replaces a sound one. The result is consistent: every internal relationship
// target exists, every part has a content type, and no carried part names a
// relationship, note or comment that the package lacks.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/rebuild/AdvancedStop.h"
#include "engine/rebuild/CarriedPartReferences.h"
#include "engine/rebuild/DanglingReferences.h"
#include "engine/rebuild/PackageContentTypes.h"
#include "engine/rebuild/PackageRelationships.h"
#include "platform/core/CString.h"

class PackagePlan {
public:
    // Decides from what both folders hold; changes neither. Ends early on Stop,
    // and Apply then fails.
    void Make(const CString& damagedFolder, const CString& templateFolder);

    // The relationships that word/document.xml keeps: each one's target is in the package.
    const std::vector<PackageRelationship>& DocumentRelationships() const;

    // Makes the template folder the planned package: moves the chosen parts of the
    // damaged folder in, removes the template's parts that the package leaves out,
    // and writes the relationships and content types that had to change. False
    // when one of those could not be written, or when Stop was requested while the
    // plan was made or applied (the template folder may then be part-way).
    bool Apply() const;

private:
    enum class Origin { kTemplate, kDamaged };
    struct Part {
        Origin origin = Origin::kTemplate;
        std::string kind;  // the relationship kind that first reached it
    };

    CString PathOf(const std::string& part) const;
    // Makes the template's folders that part lies in, where they are missing;
    // made remembers the folders known to be there.
    void CreateFoldersOf(const std::string& part, std::unordered_set<std::string>& made) const;
    CString SourcePath(const std::string& part, Origin origin) const;
    // True unless path is an XML part that is not well-formed.
    bool IsSound(const CString& path);
    void PreferRecoverableParts();
    // Takes part from the damaged folder when it holds a sound file of that name.
    bool TakeFromDamaged(const std::string& part);
    void FollowRelationships();
    // Finds what each carried part must lose so that it names only what the
    // package holds, and leaves out the parts that cannot be mended so.
    void MendCarriedReferences();
    // Leaves out the parts that cannot be mended, and those that cannot once
    // others have gone, until none is left; reads each part again only when
    // what it may name has changed.
    void DropUnmendableParts();
    // A part that may name what the package lacks: a carried XML part other
    // than the document, the content types and the relationships parts.
    bool IsCarriedXmlPart(const std::string& part) const;
    // The kept relationships of part whose targets have not been left out since.
    std::vector<PackageRelationship> StandingRelationships(const std::string& part) const;
    struct MendScan;
    // What part must lose to name only keptIds and the notes of notes; read
    // again only when those differ from the last read's.
    const MendScan& ScanForMending(const std::string& part, std::set<std::string> keptIds,
                                   const DanglingReferences& notes);
    // The relationships of the .rels file at path, read once for all walks of the
    // package; false when it is not well-formed.
    bool ReadRelationshipsOnce(const CString& path, std::vector<PackageRelationship>& relationships);
    // True once Stop was requested; asks on behalf of step until then.
    bool Stopped(AdvancedStep step);
    void CompleteContentTypes();
    // Writes the mended parts into the template folder; false when one failed.
    bool WriteMendedParts(std::unordered_set<std::string>& made) const;

    CString m_damaged, m_template;
    std::vector<std::string> m_templateFiles;
    std::unordered_map<std::string, Part> m_candidates;  // every part the package could hold
    std::unordered_map<std::string, bool> m_soundness;   // by source path, so that no part is parsed twice
    // Folders of the damaged package known to be missing: a part in one is not looked for.
    std::unordered_set<std::string> m_missingFolders;
    std::set<std::string> m_final;              // the parts of the package, relationships parts included
    // The kept relationships of each part reached, by the part's name ("" for the package).
    std::map<std::string, std::vector<PackageRelationship>> m_relationships;
    std::map<std::string, std::string> m_rewrittenRelationships;  // relationships part -> its source part
    struct MendScan {
        std::set<std::string> keptIds;
        std::optional<DanglingReferences> notes;  // empty until the part is read
        bool mendable = true;
        std::vector<ByteRange> cuts;
    };
    std::map<std::string, MendScan> m_mendScans;
    std::map<std::string, std::vector<ByteRange>> m_referenceCuts;  // part -> the bytes it loses
    std::set<std::string> m_unmendable;                              // parts left out for what they name
    struct ReadRelationshipsPart {
        std::vector<PackageRelationship> relationships;
        bool wellFormed = false;
    };
    std::unordered_map<std::string, ReadRelationshipsPart> m_readRelationships;  // by source path
    PackageContentTypes m_contentTypes;
    bool m_contentTypesChanged = false;
    bool m_stopped = false;
};

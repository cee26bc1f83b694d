// The catalogue of the note items (個別注記表) the tax-filing product knows: their keys, depths, element
// names, value types and captions. The notes linkage writes from it, the inspector reads with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rendo {

// Value types of the note items.
inline constexpr const char* kNoteText = "文字";
inline constexpr const char* kNoteAmount = "金額";
inline constexpr const char* kNoteShares = "株";
inline constexpr const char* kNoteDate = "日付";
inline constexpr const char* kNoteRatio = "割合";
inline constexpr const char* kNoteGroup = "－";

// One catalogue entry, and one entry of the reader's list.
struct TChukihyoRendoRec {
  int32_t LinkId = 0;       // note set; 0 = every set
  int32_t EntryNo = 0;      // number in the catalogue, 0 to 178
  int32_t NoteLevel = 0;    // depth in the notes tree, 0 for the root
  int32_t RepeatDepth = 0;  // 0 root, 1 ordinary item, 2 member of a repeatable group, 3 of a nested one
  std::string ParentKey;    // NoteKey of the parent; empty for the root
  std::string NoteKey;      // "ID-0", "ID-0-2", "ID-0-2-5-1", ...
  std::string Caption;      // Japanese caption (not written to the file)
  std::string XbrlKey;      // element name, and FXBRL_KEY of the table
  std::string ValueType;    // kNoteText ... kNoteGroup
  std::string Value;        // the stored value; empty in the catalogue
};
using TChukihyoRendoList = std::vector<TChukihyoRendoRec>;

// The 179 note items in catalogue order (EntryNo = index).
const TChukihyoRendoList& ChukihyoCatalogue();

}  // namespace rendo

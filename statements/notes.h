// Notes to the financial statements (個別注記表) in the linkage file: the reader of the data set's notes
// table KESSAN_CHUKIHYO_RENDO and the writing of "ListNotesNonConsolidated".
//
// The statement builder holds `NotesTemplate`, `NotesReader` and `LineList` and calls, for a
// corporation (data type 1), after the equity statement:
//
//   if (LoadNotes(NotesTemplate, NotesReader)) ResultCode = 1;
//   ...                                       // DATA and the other statements written
//   WriteNotes(doc, data, NotesTemplate, NotesReader, LineList);
//
// WriteNotes writes nothing unless the template is "カルデン連動", so the builder calls it
// unconditionally at its place in DATA (after "StatementChangesNetAssets").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linkage/notes_catalogue.h"
#include "linkage/xml_writer.h"

namespace rendo {

// The template setting that links the notes.
inline constexpr const char* kNotesTemplateLinked = "カルデン連動";
// Where the setting lives in ACCREG.
inline constexpr const char* kNotesTemplateGroup = "法人決算書";
inline constexpr const char* kNotesTemplateCode = "個別注記表テンプレート";

// The link id and mode the linkage reads the notes with.
inline constexpr uint8_t kNotesLinkId = 1;
inline constexpr uint8_t kNotesMode = 2;

// Reader of the notes table of the connected data set (DM().IBDatabaseDAT, in IBTransactionDAT).
class TChukihyoRendoIO {
 public:
  // Fills Entries with the table's notes of the link id: each known item once, in the table's row
  // order (FROW_NO, FXBRL_KEY), the first row of a key winning, a member of a repeatable group
  // preceded by the group entries above it. The linkage uses link id 1, mode 2.
  // A data set without the notes table reads as no notes; any other database error propagates
  // (EFbError) and leaves the list empty.
  void OpenNotes(uint8_t linkId, uint8_t mode);

  // A copy of entry index; nullopt when there is no such entry.
  std::optional<TChukihyoRendoRec> GetNote(int32_t index) const;

  uint8_t CurrentLinkId = 0;
  uint8_t Mode = 0;
  int32_t Count = 0;  // entries in the list
  TChukihyoRendoList Entries;

 private:
  void ReadNotes();
  // false when a value is longer than the rows carry (nothing is kept then)
  bool ReadNotesFrom(bool inRows);
  void AddNoteWithGroups(const TChukihyoRendoRec& entry);
  bool InSet(const TChukihyoRendoRec& entry) const;
};

// The value as the file carries it: text unchanged; amounts and share counts as whole numbers
// ("###0"); dates as "yyyy-mm-dd" from day numbers since 1899-12-30; ratios in the general number
// form; empty for an empty value and for groups. A value that is not a number counts as 0.
std::string FormatNoteValue(const TChukihyoRendoRec& entry);

// Reads the template setting (ACCREG 法人決算書 / 個別注記表テンプレート, text, created empty when
// missing) into notesTemplate; when it is "カルデン連動", reads the notes into the reader and returns
// true (the builder then sets its result code to 1). Database errors propagate.
bool LoadNotes(std::string& notesTemplate, TChukihyoRendoIO& reader);

// Writes "ListNotesNonConsolidated" under data (the DATA element) when the template is
// "カルデン連動": one element per list entry, placed by its repeat depth under the element written
// last one level up, the value's lines as "Line" elements. lineList is scratch space.
// Returns the element written, or an empty node when the notes are not linked.
XmlNode WriteNotes(TXmlSaveDoc& doc, XmlNode data, const std::string& notesTemplate, const TChukihyoRendoIO& reader,
                   std::vector<std::string>& lineList);

}  // namespace rendo

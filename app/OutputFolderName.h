#pragma once
// The output folder of one saved file: the destination folder, the source's file
// name and a time stamp joined without separators, e.g. for Report.docx saved into
// /home/ann/Out at 10:15:30 on 5 March 2021 by the single-file job:
//   /home/ann/Out/REPORT.DOCX(MAR-05-2021)(10-15-30-AM)/
#include <ctime>
#include <functional>

#include "app/PathHelpers.h"
#include "platform/core/CString.h"

// The single-file job puts the date in parentheses, the list job does not.
inline constexpr wchar_t kSingleFileStampFormat[] = L"(%b-%d-%Y)(%I-%M-%S-%p)";
inline constexpr wchar_t kFileListStampFormat[] = L"%b-%d-%Y(%I-%M-%S-%p)";

// The longest stamp the jobs keep, in characters, as the time formatter's buffer.
inline constexpr std::size_t kMaxStampLength = 128;

// The clock the save jobs read. Tests fix it; an empty function restores the system clock.
std::time_t CurrentSaveTime();
void SetSaveClockForTesting(std::function<std::time_t()> clock);

// `when` in local time, formatted with strftime-style `format` in the C locale
// whatever locale the process runs in, so months read "Jan".."Dec" and the
// half-day "AM"/"PM". Empty when the time cannot be converted or the text would
// exceed kMaxStampLength.
CString FormatTimeStamp(std::time_t when, const wchar_t* format);

// destination (given a trailing separator) + fileName + stamp, where only the last
// two are upper-cased (a to z): on a file system that tells letter cases apart,
// upper-casing the destination would name another folder than the user chose.
CString OutputFolderPath(const CString& destination, const CString& fileName, const CString& stamp);

// The longest folder name, in bytes, that the file system under destination takes:
// pathconf's answer for it, or NAME_MAX where it gives none (a missing folder).
std::size_t FolderNameLimit(const CString& destination);

// fileName, shortened by whole characters from its end until its UTF-8 bytes and
// those of tail together fit limit; empty when tail alone does not fit.
CString FitFileName(const CString& fileName, const CString& tail, std::size_t limit);

// Creates the output folder and returns it with a trailing separator. A file name
// too long for the folder name (the stamp and a " (n)" added to it) is shortened
// at a character boundary (FitFileName); the stamp is kept whole. When the name
// is taken (two files of one name, or two saves, within one second), " (2)", " (3)"
// ... is appended until a new folder can be made, so that no save replaces the
// files of an earlier one. Returns an empty text when no folder could be made (the
// destination is missing or is a file, no permission, a stamp too long).
CString CreateOutputFolder(const CString& destination, const CString& fileName, const CString& stamp);

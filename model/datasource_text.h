// Delimited text files as a data source: the options of the binding, reading
// the file into records and cutting a record into fields.
#pragma once

#include <string>
#include <vector>

// TextSourceOptions: "%d\n%d\n%d\n%c\n" (fixed-length layout, the first line
// is a record, delimiter kind 0 comma / 1 tab / 2 comma with quotation mask /
// 3 custom, the custom delimiter character).
struct TextSourceOptions {
    bool fixedLength = false;
    bool firstLineIsRecord = false;
    int delimiterKind = 0;
    std::string customDelimiter;  // item 3 as stored
    static TextSourceOptions Parse(const std::string& text);
    // The delimiter byte of kinds 0, 1 and 3.
    char Delimiter() const;
};

// The whole file; false when it cannot be read.
bool ReadTextSourceFile(const std::string& path, std::string& bytes);

// The records of a file's bytes: its lines without their line ends (a CR
// before the LF goes too; a UTF-8 byte-order mark is skipped and the text
// taken from UTF-8 into the system code page). With `quoted` (delimiter
// kind 2) a line break inside a quoted field stays in the record.
std::vector<std::string> SplitTextRecords(const std::string& bytes, bool quoted);

// Field `column` (from 0) of a record: empty for the fixed-length layout and
// beyond the last field. Kinds 0, 1 and 3 cut at the delimiter and trim white
// space; kind 2 reads fields as RFC 4180 does (a comma or line break inside
// quotes stays, a doubled quote is one quote).
std::string TextRecordField(const std::string& record, const TextSourceOptions& options, int column);

#pragma once
// The deck's free-field scanner and typed field readers.
//
// Records are read from unit io_units.iin, 72 columns each; columns 1-4 are the label zone and
// fields stand in columns 5-72, separated by blanks.  A tab is expanded when the record is read,
// to the next column 8k + 1 (the usual tab stops); a UTF-8 byte-order mark before a file's first
// record is dropped.  A record with "#" in column 1 is a comment
// and is never counted.  A field ":" or a record labelled "end " is a list end.  Every malformed
// value is reported on the listing with the record and the field marked, and ends the run.
// End of file while a field is wanted is a fatal report naming the unit and its file.
#include <string>
#include <string_view>

namespace krv {

constexpr int kRecordWidth = 72;     // deck columns looked at
constexpr int kFirstFieldCol = 5;    // first column after the label zone
constexpr int kFieldWidth = kRecordWidth - kFirstFieldCol + 1;  // 68

struct InputBuffer {
    std::string inprec = std::string(72, ' ');  // last record read, 72 columns
    std::string inplab = "    ";                // columns 1-4, lower-cased (label zone)
    std::string inpfld = std::string(68, ' ');  // current field (lower-cased, no parentheses),
                                                // blank-padded to 68 characters
    int ifld_first = 1, ifld_last = 0;           // current field is inpfld(ifld_first:ifld_last)
    int icol_first = 0, icol_last = 72;          // record columns of the current field
    int nrec_inp = 0;                            // records read ("input line")
    int line_file = 0;                           // physical line of inprec in its file
    std::string file;                            // the file inprec was read from
    std::string_view reason;                     // why the last reader error 2 was raised
};
inline InputBuffer input_buffer;

// FIN_CH: next field.  lpass != 0 passes list ends over; 0 reports them in at_end (1 for ":",
// -1 for an "end " record).  nlen >= 0 minimum length; < 0 maximum length (|nlen|), returned
// as the field length.
void FIN_CH(int& at_end, int lpass, int& nlen);
void REC_NR(double& rvalue, int& nrep, int lpass, int& at_end);
void REC_1I(int& ivalue, int lpass, int& at_end);
void REC_LOG(bool& lvalue);
void REC_YN(int& ivalue, bool& lvalue);
void FIN_RP(int& nrep, int& istart, int& ierr);
void FIN_RV(double& rvalue, int& istart, int iend, int& ierr);
void FIN_IV(int& ivalue, int& istart, int& ierr);
void FIN_ER(std::string_view reader, int ierr);
[[noreturn]] void FIN_PL();
// End of file on an input unit (the deck, the driver file, or the title-card reader's unit):
// reports the unit, its file and the input line, then ends the run.
[[noreturn]] void FIN_EOF(int unit);
// A record as the deck readers see it: without a byte-order mark when it is the file's first
// record, tabs expanded.
std::string prepare_record(std::string record, bool first_of_file);
// The line " (line L of <file>)" for the last record read, after a report's marked record.
void write_record_location();
// The current field as a string (inpfld(ifld_first:ifld_last)).
std::string current_field();

// Makes the next field come from the next record (the title-card reader calls it after a card).
void scanner_next_record();
// Back to the start-of-run deck position (tests, fuzzing).
void reset_input_buffer();

}  // namespace krv

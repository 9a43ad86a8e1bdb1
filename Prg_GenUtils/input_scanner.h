#pragma once
// The deck's free-field scanner and typed field readers.
#include <string>

namespace krv {

struct InputBuffer {
    std::string inprec = std::string(72, ' ');  // last record read, 72 columns
    std::string inplab = "    ";                // columns 1-4, lower-cased (label zone)
    std::string inpfld;                          // current field (lower-cased, no parentheses)
    int ifld_first = 1, ifld_last = 0;           // current field is inpfld(ifld_first:ifld_last)
    int icol_first = 0, icol_last = 72;          // record columns of the current field
    int nrec_inp = 0;                            // records read ("input line")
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
// The current field as a string (inpfld(ifld_first:ifld_last)).
std::string current_field();

}  // namespace krv

! Prints gfortran's output of edit descriptors and list-directed items for values read from
! standard input, one value per line, as rows "value|out1|out2|...|".
!
!   fmtgen real DESC...   values: 16 hex digits, the bits of a REAL(8)
!   fmtgen int DESC...    values: decimal INTEGER(8)
!   fmtgen logical DESC.. values: T or F
!   fmtgen char DESC...   values: text lines (trailing blanks are not kept)
!   fmtgen ld8 | ld4      values: bits of a REAL(8) (16 hex digits) / REAL(4) (8 hex digits),
!                         output: the list-directed record WRITE(u,*) x
!   fmtgen ldi4 | ldi8    values: decimal integers, output: list-directed record
program fmtgen
  implicit none
  character(len=32) :: mode
  character(len=32), allocatable :: desc(:)
  character(len=2048) :: line, out
  character(len=32768) :: row
  integer :: nd, i, ios, n
  integer(8) :: bits8, iv
  integer(4) :: bits4
  real(8) :: x
  real(4) :: s
  logical :: lv

  call get_command_argument(1, mode)
  nd = command_argument_count() - 1
  allocate(desc(nd))
  do i = 1, nd
    call get_command_argument(i + 1, desc(i))
  end do

  do
    read(*, '(A)', iostat=ios) line
    if (ios /= 0) exit
    if (len_trim(line) == 0 .and. mode /= 'char') cycle
    row = trim(line) // '|'
    n = len_trim(row)
    select case (trim(mode))
    case ('real')
      read(line, '(Z16)') bits8
      x = transfer(bits8, x)
      do i = 1, nd
        write(out, '(' // trim(desc(i)) // ')') x
        call add(out)
      end do
    case ('int')
      read(line, *) iv
      do i = 1, nd
        write(out, '(' // trim(desc(i)) // ')') iv
        call add(out)
      end do
    case ('logical')
      read(line, *) lv
      do i = 1, nd
        write(out, '(' // trim(desc(i)) // ')') lv
        call add(out)
      end do
    case ('char')
      do i = 1, nd
        write(out, '(' // trim(desc(i)) // ')') line(1:len_trim(line))
        call add(out)
      end do
    case ('ld8')
      read(line, '(Z16)') bits8
      x = transfer(bits8, x)
      write(out, *) x
      call add(out)
    case ('ld4')
      read(line, '(Z8)') bits4
      s = transfer(bits4, s)
      write(out, *) s
      call add(out)
    case ('ldi4')
      read(line, *) iv
      write(out, *) int(iv, 4)
      call add(out)
    case ('ldi8')
      read(line, *) iv
      write(out, *) iv
      call add(out)
    end select
    write(*, '(A)') row(1:n)
  end do

contains

  ! Appends one output field; its width is the descriptor's (trailing blanks of the internal
  ! record are cut back to the last character the write produced).
  subroutine add(field)
    character(len=*), intent(in) :: field
    integer :: w
    w = field_width(field)
    row(n + 1:n + w + 1) = field(1:w) // '|'
    n = n + w + 1
  end subroutine add

  integer function field_width(field)
    character(len=*), intent(in) :: field
    field_width = len_trim(field)
    ! a field whose characters end in blanks (G and list-directed forms): keep the blanks the
    ! descriptor wrote, known from the descriptor width where there is one
    if (i <= nd) then
      field_width = max(field_width, desc_width(desc(i)))
    else if (mode == 'ld8') then
      field_width = max(field_width, 26)
    else if (mode == 'ld4') then
      field_width = max(field_width, 17)
    end if
  end function field_width

  ! Width w of a descriptor such as 1PE15.7, F7.1, G12.5, A8, L3, I0 (0 when none is given).
  integer function desc_width(d)
    character(len=*), intent(in) :: d
    integer :: p, q
    desc_width = 0
    p = index(d, 'P') + 1
    do while (p <= len_trim(d))
      if (index('0123456789', d(p:p)) > 0) exit
      p = p + 1
    end do
    q = p
    do while (q <= len_trim(d))
      if (index('0123456789', d(q:q)) == 0) exit
      q = q + 1
    end do
    if (q > p) read(d(p:q - 1), *) desc_width
  end function desc_width

end program fmtgen

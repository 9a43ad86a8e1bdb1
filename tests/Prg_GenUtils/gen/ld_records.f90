! List-directed records with mixed items, for the ListLine cases of test_fortran_format.cpp
! (each output line is pasted there between brackets).
program ld_records
  implicit none
  write(*, '(A)', advance='no') '['
  write(*, *) ' en_photon', 2.4796838094753517d0
  write(*, '(A)', advance='no') '['
  write(*, *) 1, 'abc', 'def', 2, .true., .false., 3
  write(*, '(A)', advance='no') '['
  write(*, *) .true., 'a', .false., 1.5d0, 'b'
  write(*, '(A)', advance='no') '['
  write(*, *) 'Total energy', -7.4780603224d0, 'au', 123456789012_8
  write(*, '(A)', advance='no') '['
  write(*, *) 2.5, 'x', -1.0d-5, 0.0d0, -0.0d0
  write(*, '(A)', advance='no') '['
  write(*, *) 'mass ', 'of ', 'isotope', 4.0026032541d0, 'amu'
  write(*, '(A)', advance='no') '['
  write(*, *) -2147483647 - 1, 0, 'x', 9.1126705055207743d-2, 1.0d100
end program ld_records

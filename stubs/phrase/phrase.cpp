// The phrase library "Phrase2.dll" (the characters that commonly follow a
// given character, for the keyboards).  Start-up requires the file; what it
// exports comes with the keyboards that ask for it.

// The handwriting recogniser "BrenvoraRWRH.dll" of the input panel.
// Start-up requires the file; its procedures come with the input panel.

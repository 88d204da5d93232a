#pragma once
// The sound libraries under the alert player (libcanberra) and the voice path (PortAudio): ALSA
// writes every device it fails to open to standard error, JACK every server it cannot reach.
// QuietSoundLibraries turns that off for the whole program, once; whichever path plays first
// calls it before it touches a library. The program's own standard error stays as it is.
// Safe from any thread.

void QuietSoundLibraries();

#pragma once

// Answers --help, --help-all and --version (and -h, -v) on the terminal and ends the program, before any
// window system is needed: they work without a display, and the manual page is made from them at build time.
// Returns when the command line asks for neither. Call before the application object exists.
void AnswerInfoOptions(int argc, char* argv[]);

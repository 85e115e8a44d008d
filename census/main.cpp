/*
 * Passes the command line to the driver, whose result becomes the exit status.
 */
#include "census/driver.h"

int main(int argc, char** argv) { return census::RunProgram(argc, argv); }

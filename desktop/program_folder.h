#pragma once
// The program folder of both programs: where the database, the sound folders
// and the small files beside the program (vs.dat, StnCfg.txt, CltCfg.dat,
// CltSkin.ini, Pic) live. Tests and packages point it elsewhere.
//
// Thread contract: safe from any thread.

#include <string>

namespace cv {

// "--home DIR" (or "--home=DIR") from the command line, else the environment
// variable CV_HOME, else the folder of the running executable. No trailing
// separator; empty when none can be found.
std::string ResolveProgramFolder(int argc, char** argv);

}  // namespace cv

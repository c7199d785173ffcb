// The vgplant subcommands; each gets the arguments after its name and
// returns the exit status.
#pragma once

namespace vg {

int CmdCompile(int argc, char** argv);
int CmdDump(int argc, char** argv);
int CmdCheck(int argc, char** argv);
int CmdGrow(int argc, char** argv);
int CmdInfo(int argc, char** argv);
int CmdRender(int argc, char** argv);
int CmdTimelapse(int argc, char** argv);

}  // namespace vg

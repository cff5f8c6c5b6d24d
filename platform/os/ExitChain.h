#pragma once
// The run time's exit procedure chain: one head pointer. A procedure that
// installs itself keeps the previous head and puts it back when it runs, so
// the chain runs the most recently installed procedure first. The chain runs
// once at program exit (or earlier through RunExitProcs).
namespace platform {

using TExitProc = void (*)();

TExitProc ExitProc();
void SetExitProc(TExitProc proc);

// Runs the chain until the head stays empty; later calls find nothing to run.
void RunExitProcs();

} // namespace platform

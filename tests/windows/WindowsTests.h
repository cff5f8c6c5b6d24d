#pragma once
// The cases of the Windows test program, run in this order by main.
#include <cstdint>
#include <string>

namespace wincheck {
int Checks();
int Failures();
} // namespace wincheck

namespace wintest {

// Seconds since 1970 in UTC, taken by the script just before the program
// started: a clock outside wine to hold the program's UTC against.
extern std::int64_t ReferenceUnixTime;

// Where the program must be loaded (the image base it was linked at), or 0
// when that is not checked.
extern std::uintptr_t ExpectedImageBase;

// A directory of this run under the Windows temporary directory, ending in a
// backslash; emptied at start.
std::string ScratchDir();

// The path with every backslash turned into a slash, as Qt gives paths.
std::string WithSlashes(std::string path);

void TraceWithoutViewerSendsNothing();
void TraceRecordsReachAViewerInAnotherProcess();
void TraceLabelsRecordsFromTheMapBesideASlashPath();
void TraceLabelsEveryCallSiteFromTheProgramsOwnMap();
void SystemTimeIsUtcWhateverTheTimeZone();
void NamesFileAndMapNameRules();
void NamesFileLandsBesideTheExecutable();
void InstalledToolKeepsItsFilesInApplicationData();
void DriverQueueCountsTheBytesWaitingOnCom1();
void ComPortExchangesAFrameOnCom1();
void ViewerWindowTakesRecordsOneViewerAtATime();
void ExitChainReleasesTheTraceFacilityFirst();

// Before any set-up of the trace facility: puts a procedure of its own at the
// head of the exit chain, for the last case.
void InstallPreviousExitProc();

} // namespace wintest

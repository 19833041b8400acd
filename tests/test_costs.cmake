# Read by CTest after the discovered tests. CTest starts the tests of higher COST first; these
# are the longest, so that a parallel run does not end with one of them running alone. The
# figures only rank them: the desktop tests, which run one at a time (COST 100 where they are
# declared), then the hostile home tests, then the other tests that take several seconds.
# A name that matches no test fails the run (test_names.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/test_names.cmake)
foreach(mode InRecycleBinMode InPermanentMode)
  foreach(name EveryHostilePartAtOnceRemovesOnlyWhatIsListed LinksBelowAgentFoldersAreNeverFollowed
               UndecodableNamesRemoveNothingElse AScannedRepositoryRunsNothing
               OtherRegistrationsAndLockedWorktreesStay PinsAndRootSpellingsRemoveOnlyWhatIsListed
               UnknownGitStateAndNestedWorkStay
               VanishedDrivesAndForgedGitFilesLoseNothing
               NestedRootLinksAndRepositoriesInFoldersLoseNothing
               HiddenWorkAndRecentlyUsedRegistrationsStay
               PartlyRemovedCheckoutsAndDrivesLoseNothing
               HeavyNamedFoldersHoldingWorkSurviveTheDiet WorkWrittenAfterTheScanStays)
    quillmere_test_properties(HostileHomeBinaryTest.${name}${mode} PROPERTIES COST 60)
  endforeach()
endforeach()
quillmere_test_properties(
  UpdateRestartTest.VerifiedPackageReplacesTheProgramWhichStartsAgain
  ScanPipelineFixtureTest.ProfileCountsTheFixturesWork
  GitSafetyBinaryTest.ScanningAndCleaningRunNothingTheRepositoryConfigures
  ScanPipelineFixtureTest.ReportsEveryWorktreeKindWithItsStateRiskAndNote
  CliBinaryTest.RefusalsExitTwoBeforeAnythingIsWritten
  AppBinaryTest.ProcessHelpAndVersion
  CliBinaryTest.HelpTable
  McpServerBinaryTest.SkipsALineOverSixteenMebibytes
  UpdateRestartTest.PackageOfAnotherKeyIsNotInstalledAndTheProgramKeepsRunning
  CliScanBinaryTest.LinksInAgentFoldersNeverTurnTheirTargetsIntoItems
  ChildProcessTest.ReadsMegabytesOnBothStreamsWithoutDeadlock
  HostileHomeScanTest.NothingHoldingAKeptPathLooksSafe
  PROPERTIES COST 12)

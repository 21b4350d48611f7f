# What a new user meets first (the wizard, readiness, downloads, the notices, the tray and the
# panel, words and looks): the cases that guard it, gathered from their areas under one label,
# so that `ctest -L firstmeeting` runs them together. The tray's desktop suite carries the label
# itself (tests/shell/tests.cmake).
set(_firstmeeting_cases
  "firstrun|OfflineFirstRun.*:FirstRunWizard.EveryControlTabReachesShowsFocus:FirstRunWizard.AccessStepNamesScreenReading:FirstRunWizard.NoTextIsCutAtOneAndAHalfTimesTheTextSize"
  "models|ModelDownload.AServerThatCannotBeFoundOrReachedFailsAtOnce:ModelDownload.TransfersWithoutHeadwayPauseLongerThenGiveUp"
  "modelpage|ModelPageUpkeep.ModelThatFailsItsCheckOffersADownloadNotUse"
  "inference|CenterRoutingTest.ACompletionThatFindsNoServerNamesTheSourceAndReadinessFollows"
  "appmodel|AppModelRoad.AModelThatCannotBeReachedIsToldWithAButtonToTheModelPage:TabHintKeySizing.NamesPrintedOnTheCap"
  "pipeline|Pipeline.AModelThatFailsOffersTheModelPageARefusedApplicationDoesNot:Pipeline.SlowModelIsToldAfterFiveQuietMissesAndThenRestsForTenMinutes"
  "kit|KitKeys.ShownTextUsesLinuxModifierNames:KitLooks.*:KitBehaviour.PopUpMenuSaysItOpensAMenuAndNamesItsChoice"
  "permissions|PermissionViews.DarkLookHasNoLightSurfaceOrDarkText:AccessCopyWording.*"
  "shell|StatusItem.*:ShellMainMenu.MenusStayInsideTheWindowInTheKitsLook:ShippedNotices.EveryLinkedLibraryIsAcknowledged"
  "notices|TrayPopupPlacement.*:SystemNotificationsTest.AServerTheBusStartsOnDemandCountsAsThere"
  "library|ConsentAlertView.FollowsTheDarkLook")
# Registered once every area is in and each area's program is known.
function(moxel_firstmeeting_tests)
  foreach(_case IN LISTS _firstmeeting_cases)
    string(REPLACE "|" ";" _parts "${_case}")
    list(GET _parts 0 _area)
    list(GET _parts 1 _filter)
    moxel_test_area_program(${_area} _program)
    # A filter that matches nothing any more fails rather than passing empty.
    add_test(NAME firstmeeting.${_area} COMMAND ${_program} --gtest_filter=${_filter})
    set_tests_properties(firstmeeting.${_area} PROPERTIES LABELS firstmeeting TIMEOUT 300
      ENVIRONMENT MOXEL_UNDER_TESTS=1 FAIL_REGULAR_EXPRESSION "Running 0 tests")
  endforeach()
endfunction()
cmake_language(DEFER CALL moxel_firstmeeting_tests)

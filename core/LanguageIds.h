// The names of the language file's keys that the program looks up, one enum
// per section, so that a call site says which text it means. The values are
// the keys of the shipped language files: they never change. The language
// catalogue test reads this header, so each enum follows its section's name
// in a comment of the form: Section "name".
#pragma once

// Section "StringTable" (GetLanguageString).
enum StringTableText {
    kStrOk = 4000,
    kStrCancel = 4002,
    kStrQuery = 4005,
    kStrOpenVerb = 4008,
    kStrLoadImageError = 4009,
    kStrEncoderSetupError = 4010,
    kStrLogProcessError = 4011,
    kStrReinstallOrContactSupport = 4012,
    kStrNoDvdWriter = 4013,
    kStrNoDisc = 4014,
    kStrDiscNotBlankNotErasable = 4015,
    kStrInsertBlankDisc = 4016,
    kStrRewritableDiscNotBlank = 4017,
    kStrEraseFirstQuestion = 4018,
    kStrDiscNotWritable = 4020,
    kStrNeedDvd9Disc = 4023,
    kStrDiscVolume = 4024,
    kStrLowerThanDvdFiles = 4025,
    kStrRemoveSomeDvdFiles = 4026,
    kStrFolderInvalid = 4028,
    kStrDvdFolderTooSmall = 4029,
    kStrDvdOverDvd9 = 4030,
    kStrMissionAccomplished = 4031,
    kStrMissionStopped = 4033,
    kStrStartEqualsEnd = 4036,
    kStrFoundDvdFiles = 4041,
    kStrDeleteThemAll = 4042,
    kStrContinueQuestion = 4043,
    kStrDvdOverDvd5 = 4048,
    kStrLoadingMedia = 4056,
    kStrEraseDisc = 4061,
    kStrTotalTime = 4062,
    kStrElapsedTime = 4063,
    kStrFinished = 4064,
    kStrWritingData = 4065,
    kStrBurnCancelled = 4066,
    kStrBurnSuccessful = 4067,
    kStrBurnFailed = 4068,
    kStrStopConversionFirst = 4070,
    kStrBurningDisc = 4073,
    kStrCapability = 4075,
    kStrNeedFreeSpace = 4076,
    kStrOutputFolderFreeSpace = 4077,
    kStrDvdAuthoring = 4079,
    kStrCannotSupportFile = 5000,
    kStrNoDecoder = 5001,
    kStrDownloadDecoder = 5002,
    kStrInstallDecoder = 5003,
    kStrCancelConvertingQuestion = 5004,
    kStrCancelBurningQuestion = 5005,
    kStrInvalidWriteSpeed = 5006,
    kStrNoCurrentProfile = 5007,
    kStrFileNotFound = 5008,
    kStrFileIncorrect = 5009,
    kStrFrom = 5010,
    kStrInfinite = 7025,
};

// Section "MainDialog".
enum MainDialogText {
    kMainNotAValidFolder = 4050,
    kMainAbout = 7000,
    kMainHelp = 7001,
    kMainHomePage = 7002,
    kMainAddFiles = 7011,
    kMainDeleteFile = 7012,
    kMainMoveUp = 7013,
    kMainMoveDown = 7014,
    kMainSelectOutputFolder = 7016,
    kMainStartNow = 7017,
    kMainSnapshot = 7018,
    kMainSnapshotNeedsPlayback = 7019,
    kMainCustomiseProfile = 7020,
    kMainBurnExistingDvd = 7021,
    kMainKeepAspect = 7023,
    kMainZoomToFullScreen = 7024,
    kMainInfinite = 7025,
    kMainIndexHeading = 7026,
    kMainInputFileHeading = 7027,
    kMainMediaInfoHeading = 7028,
    kMainOutputFileHeading = 7029,
    kMainStatusHeading = 7030,
    kMainTotal = 7031,
    kMainTrimmedDuration = 7032,
    kMainSize = 7033,
    kMainOutputSize = 7034,
    kMainNotTrimmed = 7035,
    // The statuses of an item.
    kMainReady = 7036,
    kMainCompleted = 7037,
    kMainStopped = 7038,
    kMainFailed = 7039,
    kMainSeeking = 7040,
    kMainConverting = 7041,
    kMainRemuxing = 7042,
    kMainPaused = 7043,
    kMainGeneratingDvd = 7044,
    kMainFixingDvd = 7045,
    kMainConsoleMovieManager = 7046,
    kMainTooManyToCombine = 7047,
    kMainRemoveSomeFiles = 7048,
    kMainNoOutputFolder = 7049,
    kMainAllVideoFormats = 7050,
    kMainSettings = 7053,
    kMainMaxTasks = 7054,
    kMainMaxThreads = 7055,
    kMainOutputFolder = 7059,
    kMainCustomTime = 7060,
    kMainEditMovie = 7061,
    kMainRemaining = 7062,
    kMainAudioStreams = 7063,
    kMainCurrentAudio = 7064,
    kMainTooManyDvdTitles = 7065,
    kMainNotShutDown = 7066,
    kMainSelectAudioStream = 7067,
    kMainGeneralSettingTitle = 7068,
    kMainCombineOutput = 7069,
    kMainSplitVideo = 7070,
    kMainShutdownWhenDone = 7071,
    kMainSave = 7072,
};

// Section "PROFILE CUSTOM".
enum ProfileCustomText {
    kProfileOutputSettings = 10500,
    kProfileProfileSettings = 10502,
    kProfileAspect = 10511,
    kProfileOutputFormat = 10525,
};

// Section "AboutDialog".
enum AboutDialogText {
    kAboutVersion = 8000,
    kAboutHomePage = 8001,
    kAboutSupport = 8003,
};

// Section "Movie Editor".
enum MovieEditorText {
    kEditorPlay = 10004,
    kEditorPause = 10005,
    kEditorStop = 10006,
};

// Section "Text Editor".
enum TextEditorText {
    kTextPreview = 11050,
    kTextFontAndEffect = 11051,
    kTextFont = 11052,
    kTextStyle = 11053,
    kTextRegular = 11054,  // the four style names follow: Italic, Bold, Bold Italic
    kTextSize = 11058,
    kTextStrike = 11059,
    kTextUnderline = 11060,
};

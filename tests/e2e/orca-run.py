"""Runs Orca, the screen reader, for one end-to-end test: on the display and
session bus of its environment, with its preferences in the folder given as
the first argument and every utterance in its debug log, the second
argument (the lines "SPEECH OUTPUT: '…'"). It is started as Orca's own module,
not as the orca command, which would end or yield to the other Orca
processes of this user on the machine; the test ends it by its process id."""
import sys

from orca import debug

prefs, log = sys.argv[1], sys.argv[2]
debug.debugLevel = debug.LEVEL_INFO
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(log, 'w', buffering=1)

from orca import orca

manager = orca.getSettingsManager()
manager.activate(prefs, {
    'enableBraille': False,
    'enableSound': False,
    'enableTutorialMessages': False,
    'speakWordsWhileTyping': False,
    'enableEchoByCharacter': False,
    'enableKeyEcho': False,
})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())

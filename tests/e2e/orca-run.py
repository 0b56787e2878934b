"""Runs Orca, the screen reader, for one end-to-end test: on the display and
session bus of its environment, with its preferences in the folder given as
the first argument. What it says is read from what the speech server is
handed (a11y-bus.mjs); a second argument names a debug log to write, only to
diagnose, since writing it slows Orca with each event. With
QUORLIN_ORCA_ECHO=1 in its environment Orca echoes each character typed, for
the bench of how far that echo falls behind. It is started as
Orca's own module, not as the orca command, which would end or yield to the
other Orca processes of this user on the machine; the test ends it by its
process id."""
import os
import sys

from orca import debug

prefs = sys.argv[1]
if len(sys.argv) > 2:
    debug.debugLevel = debug.LEVEL_INFO
    debug.eventDebugLevel = debug.LEVEL_OFF
    debug.debugFile = open(sys.argv[2], 'w', buffering=1)
else:
    debug.debugLevel = debug.LEVEL_OFF

from orca import orca, settings

manager = orca.getSettingsManager()
manager.activate(prefs, {
    'enableBraille': False,
    'enableSound': False,
    'enableTutorialMessages': False,
    'speakWordsWhileTyping': False,
    'enableEchoByCharacter': os.environ.get('QUORLIN_ORCA_ECHO') == '1',
    'enableKeyEcho': False,
    # Marks reach the speech server as written, not spelled out by Orca,
    # so the test reads the text Orca was given to say.
    'verbalizePunctuationStyle': settings.PUNCTUATION_STYLE_NONE,
})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())

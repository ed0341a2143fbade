// The card sheet's writes on a bad network: the sheet's own faults.
import { escapeOverText, failedLoad, onePress, shareRefused } from './writes-sheet.suite';

shareRefused();
onePress();
failedLoad();
escapeOverText();

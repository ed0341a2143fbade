// The card sheet's writes on a bad network: the other state roads.
import { oneRecordInOrder, stateRoads } from './writes-sheet.suite';

stateRoads(4, 99);
oneRecordInOrder();

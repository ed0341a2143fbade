// The card sheet's writes on a bad network: the first text roads.
import { textRoads } from './writes-sheet.suite';

textRoads(0, 4);

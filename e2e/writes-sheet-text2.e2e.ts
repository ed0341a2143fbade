// The card sheet's writes on a bad network: the other text roads.
import { textRoads } from './writes-sheet.suite';

textRoads(4, 99);

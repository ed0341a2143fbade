// The card sheet's writes on a bad network: the first state roads and the header.
import { headerRoads, stateRoads } from './writes-sheet.suite';

stateRoads(0, 4);
headerRoads();

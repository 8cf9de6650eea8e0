// The runner's own zone (Europe/Paris, east of UTC).
import { describeExportRange } from './testing/export-range-cases';

describeExportRange('Europe/Paris');

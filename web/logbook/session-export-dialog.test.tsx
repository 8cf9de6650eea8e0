// The runner's own zone (Europe/Paris, east of UTC).
import { describeExportDialog } from './testing/export-dialog-cases';

describeExportDialog('Europe/Paris');

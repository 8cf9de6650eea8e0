// West of UTC, where a day text read as UTC midnight would fall on the day before.
export {};
process.env.TZ = 'America/New_York';
const { describeExportDialog } = await import('./testing/export-dialog-cases');

describeExportDialog('America/New_York');

// West of UTC, where a day text read as UTC midnight would fall on the day before.
export {};
process.env.TZ = 'America/New_York';
const { describeExportRange } = await import('./testing/export-range-cases');

describeExportRange('America/New_York');

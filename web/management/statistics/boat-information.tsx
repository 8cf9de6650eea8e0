// One boat's figures and incident reports, and the bar-chart button that opens them in a dialog.
export function BoatInformation(_props: { boatId: string }) {
  return null;
}
export function BoatInformationDialog(_props: { boatId: string; boatName: string }) {
  return null;
}

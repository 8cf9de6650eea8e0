// The start-session dialog for the boat clicked on the boathouse page.
// Its body is built afresh at each opening: the club's lists and the defaults, the start at this minute.
import { useMemo, useState } from 'react';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { boatLevelConfigStore } from '@/model/boat-level-config-store';
import { normalizeBoat } from '@/model/boat-types';
import { nowAsLocalDateTimeString } from '@/model/dates';
import type { Boat } from '@/model/types';
import { ControlledDialog } from '@/shell/ui/dialog';
import { noRouteOption, type StartSessionBoat } from './start-session-fields';
import { StartSessionForm, type StartSessionData, type StartSessionFormValues } from './start-session-form';

function toStartSessionBoat(boat: Boat): StartSessionBoat {
  const level = boatLevelConfigStore.getState().getBoatLevelConfig(boat.id);
  return {
    ...normalizeBoat(boat),
    ageCategory: level?.minimalRowerCategory ? level.minimalRowerCategory : null,
    seriousnessCategory: level?.minimalRowerType ? level.minimalRowerType : null,
  };
}

interface StartSessionFormContainerProps {
  closeAction: () => void;
  defaultBoat: Boat;
}

export function StartSessionFormContainer({ closeAction, defaultBoat }: StartSessionFormContainerProps) {
  // Read once per opening: the lists do not move under the user while the form is filled in.
  const { startSessionData, values } = useMemo(() => {
    const club = useClubOverviewStore.getState();
    const data: StartSessionData = {
      boats: club.getAllBoats().map(toStartSessionBoat),
      routes: club.getAllRoutes(),
      rowers: club.getAllRowers(),
    };
    const defaults: StartSessionFormValues = {
      boat: toStartSessionBoat(defaultBoat),
      route: noRouteOption,
      selectedRowersOptions: [],
      startDateTime: nowAsLocalDateTimeString(),
      durationValue: 'na',
      comment: '',
    };
    return { startSessionData: data, values: defaults };
  }, [defaultBoat]);

  return (
    <StartSessionForm
      startSessionData={startSessionData}
      values={values}
      cancelAction={closeAction}
      onSessionStarted={closeAction}
    />
  );
}

interface StartSessionDialogProps {
  isOpen: boolean;
  setIsOpen: (open: boolean) => void;
  defaultBoat?: Boat | null;
}

export function StartSessionDialog({ isOpen, setIsOpen, defaultBoat }: StartSessionDialogProps) {
  // The page forgets the boat as the dialog closes; the form stays drawn while the panel leaves.
  const [shownBoat, setShownBoat] = useState(defaultBoat);
  if (defaultBoat && defaultBoat !== shownBoat) setShownBoat(defaultBoat);
  return (
    <ControlledDialog
      open={isOpen}
      onOpenChange={(open) => {
        if (!open) setIsOpen(false);
      }}
      modal
      title="Commencer une sortie"
    >
      {shownBoat && <StartSessionFormContainer closeAction={() => setIsOpen(false)} defaultBoat={shownBoat} />}
    </ControlledDialog>
  );
}

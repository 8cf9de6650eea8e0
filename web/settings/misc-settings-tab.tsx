// The tab "Paramètres divers": club figures, the coach's note, level thresholds, start at login
// and, behind the administrator password, deleting all data.
import { useState, type ReactNode } from 'react';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useIncidentStore } from '@/model/incident-store';
import { getErrorMessage } from '@/model/errors';
import { toast } from '@/shell/toast';
import { useAdmin } from '@/shell/use-admin';
import { Button } from '@/shell/ui/button';
import { Dialog, DialogContent } from '@/shell/ui/dialog';
import { formatDuration } from '@/management/statistics/format-duration';
import { useClubStatistics } from '@/management/statistics/use-statistics';
import { BoatTypeLevelDialog } from './boat-type-level-dialog';
import { DeleteAllDataForm } from './delete-all-data-form';
import { useAutoStart } from './use-auto-start';

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-2">
      <h3 className="font-bold">{title}</h3>
      {children}
    </section>
  );
}

function ClubFigures() {
  const { count, totalDuration } = useClubStatistics();
  const incidentCount = useIncidentStore((state) => state.incidents.length);
  return (
    <ul>
      <li>Nombre de sessions : {count}</li>
      <li>Temps total passé sur l'eau : {formatDuration(totalDuration)}</li>
      <li>Moyenne temps / sessions : {formatDuration(count === 0 ? 0 : totalDuration / count)}</li>
      <li>Nombre d'incidents : {incidentCount}</li>
    </ul>
  );
}

function AutoStartSection() {
  const { autoStartState, enableAutoStart, disableAutoStart } = useAutoStart();
  return (
    <Section title="Démarrage automatique">
      <p>En activant cette option, Vantrel se lancera au démarrage du système</p>
      {autoStartState === 'pending' ? (
        <p>Chargement...</p>
      ) : (
        <>
          <p>
            Le démarrage automatique est{' '}
            <strong className="underline">{autoStartState === 'activated' ? 'activé' : 'désactivé'}</strong>
          </p>
          <div>
            {autoStartState === 'activated' ? (
              <Button type="button" onClick={() => void disableAutoStart()}>
                Désactiver le démarrage automatique
              </Button>
            ) : (
              <Button type="button" onClick={() => void enableAutoStart()}>
                Activer le démarrage automatique
              </Button>
            )}
          </div>
        </>
      )}
    </Section>
  );
}

export function MiscSettingsTab() {
  const coachNote = useClubOverviewStore((state) => state.coachNote);
  const setCoachNote = useClubOverviewStore((state) => state.setCoachNote);
  const { askForAdminAccess } = useAdmin();
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [levelsOpen, setLevelsOpen] = useState(false);

  const openDeleteAll = async () => {
    try {
      if (await askForAdminAccess()) setDeleteOpen(true);
    } catch (error) {
      // A prompt that cannot open: say so rather than leave an unhandled rejection and a silent button.
      toast.error(getErrorMessage(error));
    }
  };

  return (
    <section
      aria-label="Paramètres divers"
      className="flex h-full min-h-0 flex-col overflow-hidden rounded-md bg-white shadow"
    >
      <header className="flex h-12 shrink-0 items-center bg-steel-blue-900 px-4">
        <h2 className="text-lg font-medium text-white">Paramètres divers</h2>
      </header>
      <div className="flex min-h-0 flex-1 flex-col gap-8 overflow-y-auto p-4">
        <Section title="Statistiques du club">
          <ClubFigures />
        </Section>

        <Section title="La note du coach">
          <label htmlFor="coachnote">Cette note sera affichée en haut de la page "Boathouse"</label>
          <textarea
            id="coachnote"
            name="coachnote"
            cols={64}
            rows={4}
            className="input max-w-full resize self-start"
            value={coachNote}
            onChange={(event) => setCoachNote(event.target.value)}
          />
        </Section>

        <Section title="Système de niveau">
          <p>
            Configurez les seuils d'alerte et de blocage pour chaque type de bateau en fonction du nombre de rameurs qui
            n'ont pas les critères requis.
          </p>
          <div>
            <Button type="button" onClick={() => setLevelsOpen(true)}>
              Configurer les niveaux des bateaux
            </Button>
          </div>
          <BoatTypeLevelDialog isOpen={levelsOpen} onOpenChange={setLevelsOpen} />
        </Section>

        <AutoStartSection />

        <Section title="Actions sensibles">
          <div>
            <Button type="button" color="danger" onClick={() => void openDeleteAll()}>
              Supprimer toutes les données
            </Button>
          </div>
          <Dialog open={deleteOpen} onOpenChange={setDeleteOpen}>
            {deleteOpen && (
              <DialogContent title="Supprimer toutes les données !" className="max-w-[36rem]">
                <DeleteAllDataForm />
              </DialogContent>
            )}
          </Dialog>
        </Section>
      </div>
    </section>
  );
}

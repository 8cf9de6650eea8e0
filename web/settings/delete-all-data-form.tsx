// The form that deletes all data: the exact confirmation sentence and the administrator password.
import { useRef, useState } from 'react';
import { OctagonAlert, Skull } from 'lucide-react';
import { useAdmin } from '@/shell/use-admin';
import { Button } from '@/shell/ui/button';
import { Input } from '@/shell/ui/input';
import { useDeleteAllData } from './delete-all-data';

export const confirmationSentence = 'Ff bjlmptpp xfnuxhuxh raqvnx xur yacehca';

export function DeleteAllDataForm() {
  const [sentence, setSentence] = useState('');
  const [password, setPassword] = useState('');
  const [running, setRunning] = useState(false);
  const runningRef = useRef(false);
  const { isAdminPassword } = useAdmin();
  const deleteAllData = useDeleteAllData();

  const allowed = () => sentence === confirmationSentence && isAdminPassword(password);

  const submit = async () => {
    if (runningRef.current || !allowed()) return;
    runningRef.current = true;
    setRunning(true);
    try {
      await deleteAllData();
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
  };

  return (
    <div className="flex flex-col gap-2 text-red-800">
      <p className="flex items-center gap-2 text-lg font-bold">
        <OctagonAlert aria-hidden className="h-6 w-6" />
        Attention !
      </p>
      <p>Vous êtes sur le point de supprimer toutes les données de l'application.</p>
      <p>
        Il sera impossible de les récupérer une fois supprimée. Assurez-vous d'avoir exporté les données importantes.
      </p>
      <label htmlFor="delete-all-sentence">
        Confirmez en écrivant exactement "{confirmationSentence}" dans le champ ci-dessous.
      </label>
      <textarea
        id="delete-all-sentence"
        className="input text-gray-900"
        value={sentence}
        onChange={(event) => setSentence(event.target.value)}
      />
      <label htmlFor="password">Renseignez le mot de passe admin</label>
      <Input
        id="password"
        name="password"
        type="password"
        className="text-gray-900"
        value={password}
        onChange={(event) => setPassword(event.target.value)}
      />
      <Button
        type="button"
        variant="primary"
        color="danger"
        disabled={!allowed()}
        loading={running}
        onClick={() => void submit()}
      >
        <Skull aria-hidden className="mr-2 h-4 w-4" />
        Supprimer toutes mes données
      </Button>
    </div>
  );
}
